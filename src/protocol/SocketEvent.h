#pragma once

#include <functional>

namespace Vorlanex {

class IProtocolHandler;

// Makes the handler of one accepted connection of a protocol.
using ProtocolHandlerFactory = std::function<IProtocolHandler*()>;

// Kept for a listening socket: equips each connection it accepts; the flag
// tells whether a handler could be made.
using ConnectionHandlerFactory = std::function<IProtocolHandler*(bool&)>;

// A change of what the sockets monitor watches, queued for its thread.
struct SocketEvent {
    bool subscribe = false;
    bool stop = false;
    int fd = -1;
    IProtocolHandler* handler = nullptr;
    ConnectionHandlerFactory factory;
};

} // namespace Vorlanex
