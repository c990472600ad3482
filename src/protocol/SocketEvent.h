#pragma once

#include <functional>

namespace Vorlanex {

class IProtocolHandler;

// Makes the protocol handler of a newly accepted connection; the flag tells
// whether one could be made.
using ProtocolHandlerFactory = std::function<IProtocolHandler*(bool&)>;

// A change of what the sockets monitor watches, queued for its thread.
struct SocketEvent {
    bool subscribe = false;
    bool stop = false;
    int fd = -1;
    IProtocolHandler* handler = nullptr;
    ProtocolHandlerFactory factory;
};

} // namespace Vorlanex
