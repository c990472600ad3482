#pragma once

#include "protocol/SocketEvent.h"

#include <cstdint>
#include <functional>

namespace Vorlanex {

// Watches sockets on a thread of its own and sends bytes for the protocol
// handlers. Other threads reach its thread only through trigger.
class ISocketsMonitor {
public:
    virtual ~ISocketsMonitor() = default;

    // Creates the wake-up pipe; wakeFd receives its write end.
    virtual bool init(std::function<void()> triggerCallback, int& wakeFd) = 0;
    virtual bool handleEvent(const SocketEvent& event) = 0;
    // Wakes the monitor thread so that it handles the pending events.
    virtual bool trigger() = 0;
    virtual int run() = 0;
    // Sends every byte, going on after partial writes; a size of 0 is true at once.
    virtual bool send(int fd, const void* data, int64_t size) = 0;
};

} // namespace Vorlanex
