#include "protocol/SocketsManager.h"

#include "protocol/ISocketFactory.h"
#include "protocol/ISocketsMonitor.h"
#include "runtime/Log.h"

#include <exception>
#include <string>
#include <utility>

namespace Vorlanex {

SocketsManager::~SocketsManager()
{
    // Only a thread still running needs stopping here (a start-up that failed
    // after init); a manager that never ran has nothing to report.
    if (!_threads.empty())
        stop();
}

bool SocketsManager::init(ISocketsMonitor* monitor, ISocketFactory* factory)
{
    // A running monitor is never replaced: stop would then wake the wrong one
    // and wait for its thread forever.
    if (monitor == nullptr || !_threads.empty())
        return false;
    _monitor = monitor;
    _factory = factory;
    if (!_monitor->init([this] { handleEvents(); }, _wakeFd)) {
        logMessage(LogLevel::error, "Sockets manager", "Could not set up the sockets monitor");
        return false;
    }
    _threads.emplace_back([monitor] {
        try {
            monitor->run();
        } catch (const std::exception& error) {
            logMessage(LogLevel::error, "Sockets manager", "The sockets monitor stopped on an error: {}",
                       std::string(error.what()));
        } catch (...) {
            logMessage(LogLevel::error, "Sockets manager", "The sockets monitor stopped on an unknown error");
        }
    });
    return true;
}

bool SocketsManager::registerProtocol(const std::string& name, ProtocolHandlerFactory factory)
{
    logMessage(LogLevel::debug, "Sockets manager", "REGISTER REGISTER REGISTER!!!");
    if (_protocols.count(name) != 0) {
        logMessage(LogLevel::warn, "SocketsManager", "Protocol {} is already registered", name);
        return false;
    }
    _protocols.emplace(name, std::move(factory));
    logMessage(LogLevel::debug, "Sockets manager", "New protocol registered: {}", name);
    return true;
}

bool SocketsManager::createServer(const std::string& protocol, int64_t port, const std::string& interface)
{
    // Without a running monitor nobody would ever accept on the socket.
    if (_factory == nullptr || _monitor == nullptr || _threads.empty()) {
        logMessage(LogLevel::error, "Sockets manager", "Could not create listening socket");
        return false;
    }
    bool ok = false;
    int64_t fd = _factory->createServerSocket(interface, port, ok);
    if (!ok) {
        logMessage(LogLevel::error, "Sockets manager", "Could not create listening socket");
        return false;
    }
    int socket = static_cast<int>(fd);
    if (!_factory->setNonBlocking(socket)) {
        logMessage(LogLevel::error, "Sockets manager", "Could not make the listening socket non-blocking");
        _factory->closeSocket(socket);
        return false;
    }
    if (!_factory->listen(socket)) {
        logMessage(LogLevel::error, "Sockets manager", "Could not listen for incoming connections");
        _factory->closeSocket(socket);
        return false;
    }
    SocketEvent event;
    event.subscribe = true;
    event.fd = socket;
    event.factory = connectionFactory(protocol);
    queue(std::move(event));
    logMessage(LogLevel::debug, "Sockets manager", "Socket server registered with fd {}", fd);
    _monitor->trigger();
    return true;
}

ConnectionHandlerFactory SocketsManager::connectionFactory(const std::string& protocol)
{
    return [this, protocol](bool& ok) -> IProtocolHandler* {
        ok = false;
        auto found = _protocols.find(protocol);
        if (found == _protocols.end()) {
            logMessage(LogLevel::error, "SocketsManager", "No handler factory for protocol {}", protocol);
            logMessage(LogLevel::error, "Sockets manager", "Could not find protocol handler for {}", protocol);
            return nullptr;
        }
        ProtocolHandlerFactory make = found->second;
        IProtocolHandler* handler = make();
        ok = handler != nullptr;
        return handler;
    };
}

void SocketsManager::handleEvents()
{
    logMessage(LogLevel::debug, "SocketsManager", "Handle events...");
    std::lock_guard lock(_mutex);
    // Taken out first: an event is never handed over twice.
    std::vector<SocketEvent> events;
    events.swap(_pending);
    for (const SocketEvent& event : events) {
        // One event that fails must not lose the ones after it (a stop among
        // them would leave stop() waiting for ever).
        bool handled = false;
        try {
            handled = _monitor->handleEvent(event);
        } catch (const std::exception& error) {
            logMessage(LogLevel::error, "Sockets manager", "Could not handle a socket event: {}",
                       std::string(error.what()));
        } catch (...) {
            logMessage(LogLevel::error, "Sockets manager", "Could not handle a socket event");
        }
        if (handled || !event.subscribe || !event.factory)
            continue;
        // A listening socket nobody watches would take connections that are
        // never accepted.
        logMessage(LogLevel::error, "Sockets manager", "Could not watch the listening socket {}, closing it",
                   event.fd);
        // Only createServer queues a factory, and only with a socket factory.
        if (!_factory->closeSocket(event.fd))
            logMessage(LogLevel::error, "Sockets manager", "Could not close the listening socket {}", event.fd);
    }
}

void SocketsManager::queue(SocketEvent event)
{
    std::lock_guard lock(_mutex);
    _pending.push_back(std::move(event));
}

void SocketsManager::stop()
{
    if (!_threads.empty()) {
        SocketEvent event;
        event.stop = true;
        queue(std::move(event));
        _monitor->trigger();
        for (std::thread& thread : _threads)
            thread.join();
        _threads.clear();
    }
    _protocols.clear();
    // The program stops the manager twice (before the workers and with the
    // engine): it says so once.
    if (!_stopped) {
        _stopped = true;
        logMessage(LogLevel::debug, "Sockets manager", "Shut down complete");
    }
}

} // namespace Vorlanex
