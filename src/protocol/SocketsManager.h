#pragma once

#include "protocol/SocketEvent.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Vorlanex {

class IProtocolHandler;
class ISocketFactory;
class ISocketsMonitor;

// The engine's front to the socket layer: the registry of protocols, the
// events queued for the monitor thread, and that thread.
class SocketsManager {
public:
    SocketsManager() = default;
    // Stops a monitor thread still running (a start-up that failed after init).
    virtual ~SocketsManager();
    SocketsManager(const SocketsManager&) = delete;
    SocketsManager& operator=(const SocketsManager&) = delete;

    // Initialises the monitor and starts its thread; false when the monitor
    // could not be set up (nothing is started then).
    bool init(ISocketsMonitor* monitor, ISocketFactory* factory);
    bool registerProtocol(const std::string& name, ProtocolHandlerFactory factory);
    // A listening socket for protocol, queued for the monitor to watch.
    bool createServer(const std::string& protocol, int64_t port, const std::string& interface);
    // The monitor's trigger callback: hands every queued event to it.
    void handleEvents();
    // Stops and joins the monitor thread (its sockets close), then forgets the
    // protocols and logs "Shut down complete" (once). Safe without init and
    // when called twice.
    void stop();

    ISocketsMonitor* monitor() const { return _monitor; }
    ISocketFactory* factory() const { return _factory; }

private:
    ConnectionHandlerFactory connectionFactory(const std::string& protocol);
    void queue(SocketEvent event);

    ISocketsMonitor* _monitor = nullptr;
    ISocketFactory* _factory = nullptr;
    std::map<std::string, ProtocolHandlerFactory> _protocols;
    std::vector<SocketEvent> _pending;
    std::vector<std::thread> _threads;
    std::mutex _mutex;
    int _wakeFd = -1;
    bool _stopped = false;
};

} // namespace Vorlanex
