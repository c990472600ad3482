#pragma once

#include <cstdint>
#include <string>

namespace Vorlanex {

// The one place where TCP sockets are made. Returned descriptors belong to the
// caller; -1 with ok false when no socket was made.
class ISocketFactory {
public:
    virtual ~ISocketFactory() = default;

    // Creates and binds a socket on a dotted IPv4 interface, or on every local
    // address when the interface is empty. The socket is left blocking.
    virtual int64_t createServerSocket(const std::string& interface, int64_t port, bool& ok) = 0;
    virtual bool setNonBlocking(int fd) = 0;
    virtual bool closeSocket(int fd) = 0;
    virtual bool listen(int fd) = 0;
    // A blocking socket connected to a dotted IPv4 host.
    virtual int64_t createClientSocket(const std::string& host, int64_t port, bool& ok) = 0;
};

} // namespace Vorlanex
