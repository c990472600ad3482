#pragma once

#include "protocol/ISocketFactory.h"

#include <chrono>

namespace Vorlanex {

// POSIX sockets. Holds nothing, so any thread may use it.
class SocketFactoryImpl : public virtual ISocketFactory {
public:
    // How long createClientSocket waits for the peer before giving up, so that
    // an unreachable server never freezes its caller for long.
    static constexpr std::chrono::milliseconds connectTimeout{3000};

    int64_t createServerSocket(const std::string& interface, int64_t port, bool& ok) override;
    bool setNonBlocking(int fd) override;
    bool closeSocket(int fd) override;
    bool listen(int fd) override;
    int64_t createClientSocket(const std::string& host, int64_t port, bool& ok) override;
};

} // namespace Vorlanex
