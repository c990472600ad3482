/*
 * Tests Application::openControlSocket through the engine's sockets manager, initialised with a
 * RecordingMonitor and a real SocketFactoryImpl. Opening the socket makes the manager pass the
 * monitor a subscribe event carrying the listening descriptor and a handler factory. firstWatched
 * waits for that event, so a test can check the bound loopback address, connect a real client and
 * build a handler. The other tests cover a second registration, a port already held and a port
 * beyond 16 bits.
 */
#include "app/Application.h"

#include "protocol/ControlProtocolHandler.h"
#include "protocol/ISocketsMonitor.h"
#include "protocol/SocketFactoryImpl.h"
#include "protocol/SocketIO.h"
#include "support/LogCapture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

using namespace Vorlanex;

namespace {

// A sockets monitor that records what it is asked to watch: its thread waits
// for triggers, hands the queued events over and ends with the stop event.
class RecordingMonitor : public ISocketsMonitor {
public:
    // Closes every descriptor it was asked to watch, so the listening sockets end with the test.
    ~RecordingMonitor() override
    {
        for (int fd : _watched)
            ::close(fd);
    }

    // No wake descriptor (-1): run() is woken through trigger() instead.
    bool init(std::function<void()> triggerCallback, int& wakeFd) override
    {
        _callback = std::move(triggerCallback);
        wakeFd = -1;
        return true;
    }
    // Subscriptions are stored as matching pairs of descriptor and factory; every event wakes the
    // wait in firstWatched.
    bool handleEvent(const SocketEvent& event) override
    {
        std::lock_guard lock(_mutex);
        if (event.stop)
            _stopped = true;
        else if (event.subscribe) {
            _watched.push_back(event.fd);
            _factories.push_back(event.factory);
        }
        _changed.notify_all();
        return true;
    }
    bool trigger() override
    {
        std::lock_guard lock(_mutex);
        ++_triggers;
        _changed.notify_all();
        return true;
    }
    // Several triggers before a wake-up run the callback once, since the count is reset under the
    // lock. The callback runs without the lock, so it can call handleEvent or trigger itself; the
    // stop flag is read after it, so a stop handled during a callback ends the loop with 0.
    int run() override
    {
        for (;;) {
            {
                std::unique_lock lock(_mutex);
                _changed.wait(lock, [this] { return _triggers > 0; });
                _triggers = 0;
            }
            _callback();
            std::lock_guard lock(_mutex);
            if (_stopped)
                return 0;
        }
    }
    bool send(int fd, const void* data, int64_t size) override { return sendAll(fd, data, size); }

    // The first socket given to watch and the factory for its connections.
    bool firstWatched(int& fd, ConnectionHandlerFactory& factory)
    {
        std::unique_lock lock(_mutex);
        // Gives up after 30 s with no subscription.
        if (!_changed.wait_for(lock, std::chrono::seconds(30), [this] { return !_watched.empty(); }))
            return false;
        fd = _watched.front();
        factory = _factories.front();
        return true;
    }
    size_t watchedCount()
    {
        std::lock_guard lock(_mutex);
        return _watched.size();
    }

private:
    std::function<void()> _callback;
    std::mutex _mutex;
    std::condition_variable _changed;
    int _triggers = 0;
    bool _stopped = false;
    std::vector<int> _watched;
    std::vector<ConnectionHandlerFactory> _factories;
};

class ControlSocketTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(app.engine.socketsManager.init(&monitor, &factory)); }
    void TearDown() override { app.engine.socketsManager.stop(); } // the monitor outlives its thread

    RecordingMonitor monitor;
    SocketFactoryImpl factory;
    TestSupport::LogCapture log;
    // Declared last, so it is destroyed before the monitor and factory it was wired to.
    Application app;
};

// The address a socket is bound to, read to learn the port the system chose for port 0.
sockaddr_in localAddress(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return address;
}

} // namespace

TEST_F(ControlSocketTest, OpensAListeningSocketWhoseConnectionsGetAControlHandler)
{
    // Port 0 lets the system pick a free port.
    ASSERT_TRUE(app.openControlSocket("127.0.0.1", 0));
    int listening = -1;
    ConnectionHandlerFactory makeHandler;
    ASSERT_TRUE(monitor.firstWatched(listening, makeHandler));
    sockaddr_in address = localAddress(listening);
    EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
    EXPECT_NE(ntohs(address.sin_port), 0);

    // A client gets through to the listening socket.
    bool ok = false;
    int client = static_cast<int>(factory.createClientSocket("127.0.0.1", ntohs(address.sin_port), ok));
    ASSERT_TRUE(ok);
    // Waits up to 10 s for the connection to be pending, so accept does not block.
    pollfd ready{listening, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 10000), 1);
    int accepted = ::accept(listening, nullptr, nullptr);
    EXPECT_GE(accepted, 0);
    ::close(accepted);
    ::close(client);

    ok = false;
    // The factory reports success through ok and returns a new handler, owned here.
    std::unique_ptr<IProtocolHandler> handler(makeHandler(ok));
    EXPECT_TRUE(ok);
    EXPECT_NE(dynamic_cast<ControlProtocolHandler*>(handler.get()), nullptr);
}

TEST_F(ControlSocketTest, SecondOpeningFailsAtRegistration)
{
    ASSERT_TRUE(app.openControlSocket("127.0.0.1", 0));
    // The protocol name is still registered from the first opening, so the second fails with a
    // warning and an error, and the monitor still watches only the first socket.
    EXPECT_FALSE(app.openControlSocket("127.0.0.1", 0));
    EXPECT_TRUE(log.contains("Protocol VORLANEX_CONTROL is already registered", "warn"));
    EXPECT_TRUE(log.contains("Failed to register the VORLANEX_CONTROL protocol", "error"));
    int fd = -1;
    ConnectionHandlerFactory makeHandler;
    ASSERT_TRUE(monitor.firstWatched(fd, makeHandler));
    EXPECT_EQ(monitor.watchedCount(), 1u);
}

TEST_F(ControlSocketTest, PortInUseOrOutOfRangeFails)
{
    bool ok = false;
    // A listening socket on a system-chosen port keeps that port busy for the control socket.
    int blocker = static_cast<int>(factory.createServerSocket("127.0.0.1", 0, ok));
    ASSERT_TRUE(ok);
    ASSERT_TRUE(factory.listen(blocker));
    const uint64_t port = ntohs(localAddress(blocker).sin_port);

    EXPECT_FALSE(app.openControlSocket("127.0.0.1", port));
    EXPECT_TRUE(log.contains("Could not create listening socket", "error"));
    EXPECT_TRUE(log.contains(fmt::format("Failed to create sockets server on 127.0.0.1:{}", port), "error"));

    // A port past 16 bits is not taken as another one.
    EXPECT_FALSE(app.openControlSocket("127.0.0.1", port + 65536));
    ::close(blocker);
    // Neither failed opening handed the monitor a socket.
    EXPECT_EQ(monitor.watchedCount(), 0u);
}
