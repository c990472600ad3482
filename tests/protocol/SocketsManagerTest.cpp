/*
 * Exercises the sockets manager with the real factory and monitor over loopback, and with two
 * monitors written here whose loop or event handling throws. The fixture inits the manager with
 * its monitor and factory before each test. The listening sockets the manager creates are found
 * through the fd it logs, via lastServerFd, and accepted connections get RecordingHandlers that
 * report into the shared Recorder. Tests cover a busy port, the wildcard interface, an unknown
 * protocol, a monitor out of buffers, repeated stop and init, and failures inside the monitor.
 */
#include "protocol/SocketsManager.h"

#include "SocketTestSupport.h"
#include "protocol/SocketFactoryImpl.h"
#include "protocol/SocketsMonitorImpl.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>

using namespace Vorlanex;
using namespace SocketTest;

namespace {

class SocketsManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(manager.init(&monitor, &factory)); }
    void TearDown() override
    {
        for (int fd : opened)
            ::close(fd);
    }

    int keep(int fd)
    {
        if (fd >= 0)
            opened.push_back(fd);
        return fd;
    }

    // Members are destroyed in reverse order: the manager goes first, before the monitor and
    // factory it was given, and the recorder and log capture outlive them all.
    TestSupport::LogCapture log;
    Recorder recorder;
    SocketFactoryImpl factory;
    SocketsMonitorImpl monitor;
    SocketsManager manager;
    std::vector<int> opened;
};

} // namespace

TEST_F(SocketsManagerTest, ServerOnABusyPortFails)
{
    bool ok = false;
    // The holder takes a system-chosen port, so the manager's bind to that same port fails.
    int holder = keep(static_cast<int>(factory.createServerSocket("127.0.0.1", 0, ok)));
    ASSERT_TRUE(ok);
    ASSERT_TRUE(factory.listen(holder));
    EXPECT_FALSE(manager.createServer("TEST", boundPort(holder), "127.0.0.1"));
    // The expected text is built with strerror so it matches the system's own wording for
    // EADDRINUSE.
    EXPECT_TRUE(log.contains("Could not bind socket: " + std::string(std::strerror(EADDRINUSE)), "error"));
    EXPECT_TRUE(log.contains("Could not create listening socket", "error"));
}

TEST_F(SocketsManagerTest, EmptyInterfaceListensOnEveryAddress)
{
    ASSERT_TRUE(manager.registerProtocol("TEST", [this] { return new RecordingHandler(recorder, monitor); }));
    ASSERT_TRUE(manager.createServer("TEST", 0, ""));
    int family = 0;
    // The port and family are read from the descriptor the manager logged for its new listening
    // socket.
    uint16_t port = boundPort(lastServerFd(log), &family);
    ASSERT_NE(port, 0);

    // Bound to the wildcard address of its family, reached through loopback.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(lastServerFd(log), reinterpret_cast<sockaddr*>(&address), &length), 0);
    // The check follows the family the manager chose, and the client below connects with that same
    // family.
    if (family == AF_INET6)
        EXPECT_TRUE(IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr));
    else
        EXPECT_EQ(reinterpret_cast<sockaddr_in*>(&address)->sin_addr.s_addr, htonl(INADDR_ANY));
    int client = keep(connectTo(port, family));
    ASSERT_GE(client, 0);
    ASSERT_TRUE(writeAll(client, frame("anywhere")));
    // One framed message reaching the recorder shows that the wildcard socket accepts through
    // loopback and hands bytes to the handler.
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.messages.size() == 1; }));
}

TEST_F(SocketsManagerTest, ConnectionOfAnUnknownProtocolIsClosed)
{
    // No factory was registered for MISSING, yet the listening socket is still created.
    ASSERT_TRUE(manager.createServer("MISSING", 0, "127.0.0.1"));
    int client = keep(connectTo(boundPort(lastServerFd(log))));
    ASSERT_GE(client, 0);
    // The manager finds no handler for the accepted connection and closes it, so the client sees
    // the end of the stream.
    EXPECT_TRUE(seesEndOfStream(client));
    EXPECT_TRUE(log.contains("No handler factory for protocol MISSING", "error"));
    EXPECT_TRUE(log.contains("Could not find protocol handler for MISSING", "error"));
    EXPECT_TRUE(log.contains("Could not get protocol handler for the client connection", "error"));
}

TEST_F(SocketsManagerTest, ListeningSocketTheMonitorRefusesIsClosed)
{
    ASSERT_TRUE(manager.registerProtocol("TEST", [this] { return new RecordingHandler(recorder, monitor); }));
    ASSERT_TRUE(manager.createServer("TEST", 0, "127.0.0.1"));
    uint16_t port = boundPort(lastServerFd(log));
    // The listening socket and nineteen connections take every buffer.
    for (int i = 0; i < 19; ++i)
        ASSERT_GE(keep(connectTo(port)), 0);
    // Waiting for all nineteen handlers means each connection was accepted before the second
    // server asks the monitor for a buffer.
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.made == 19; }));

    ASSERT_TRUE(manager.createServer("TEST", 0, "127.0.0.1"));
    int refused = lastServerFd(log);
    // F_GETFD fails once the descriptor is closed, which shows that the manager closed the socket
    // the monitor could not watch.
    EXPECT_TRUE(eventually([&] { return ::fcntl(refused, F_GETFD) == -1; }));
    EXPECT_TRUE(log.contains("No buffer available in the pool!", "error"));
    EXPECT_TRUE(log.contains("Could not watch the listening socket " + std::to_string(refused) + ", closing it",
                             "error"));
}

TEST_F(SocketsManagerTest, StopTwiceAndAfterStopNothingOpens)
{
    // Nothing was logged as shut down before the first stop.
    EXPECT_EQ(log.count("Shut down complete"), 0u);
    manager.stop();
    manager.stop();
    // After stop the manager refuses to create a server.
    EXPECT_FALSE(manager.createServer("TEST", 0, "127.0.0.1"));
    // Said once, by the stop that ended the monitor thread.
    auto lines = log.lines();
    // Exactly one matching line, at debug level from the sockets manager, even though stop ran
    // twice.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const auto& line) {
                                return line.message == "Shut down complete" && line.source == "Sockets manager" &&
                                       line.level == "debug";
                            }),
              1);
}

TEST(SocketsManagerAlone, StopWithoutInitAndASecondInitAreSafe)
{
    SocketsManager idle;
    // Stop on a manager that was never inited returns, and so does a second stop.
    idle.stop();
    idle.stop();

    SocketFactoryImpl factory;
    SocketsMonitorImpl first;
    SocketsMonitorImpl second;
    SocketsManager manager;
    ASSERT_TRUE(manager.init(&first, &factory));
    // The running monitor stays the one stop wakes: stop returns.
    EXPECT_FALSE(manager.init(&second, &factory));
    // The manager still reports the first monitor after the refused second init.
    EXPECT_EQ(manager.monitor(), &first);
    manager.stop();
}

namespace {

// A monitor whose loop throws as soon as the manager runs it; init succeeds without a wake
// descriptor.
class ThrowingMonitor : public ISocketsMonitor {
public:
    bool init(std::function<void()>, int& wakeFd) override
    {
        wakeFd = -1;
        return true;
    }
    bool handleEvent(const SocketEvent&) override { return false; }
    bool trigger() override { return true; }
    int run() override { throw std::runtime_error("epoll gone"); }
    bool send(int, const void*, int64_t) override { return false; }
};

} // namespace

TEST(SocketsManagerAlone, MonitorLoopThatThrowsIsLoggedAndStopReturns)
{
    TestSupport::LogCapture log;
    ThrowingMonitor monitor;
    SocketFactoryImpl factory;
    SocketsManager manager;
    ASSERT_TRUE(manager.init(&monitor, &factory));
    // The exception leaves the loop on the manager's thread, so the test polls the log until its
    // what() text appears.
    EXPECT_TRUE(eventually([&] { return log.contains("The sockets monitor stopped on an error: epoll gone", "error"); }));
    // Stop still returns although the loop already ended by throwing.
    manager.stop();
}

namespace {

// Refuses a subscription by throwing, as an allocation failure would.
class FailingSubscriptionMonitor : public ISocketsMonitor {
public:
    bool init(std::function<void()>, int& wakeFd) override
    {
        wakeFd = -1;
        return true;
    }
    bool handleEvent(const SocketEvent& event) override
    {
        // The stop event only marks the monitor stopped; every other event throws bad_alloc.
        if (event.stop) {
            stopped = true;
            return false;
        }
        throw std::bad_alloc();
    }
    bool trigger() override { return true; }
    int run() override { return 0; } // the test hands the events over itself
    bool send(int, const void*, int64_t) override { return false; }

    bool stopped = false;
};

} // namespace

TEST(SocketsManagerAlone, AFailingEventLosesNeitherTheNextOnesNorItsSocket)
{
    TestSupport::LogCapture log;
    FailingSubscriptionMonitor monitor;
    SocketFactoryImpl factory;
    SocketsManager manager;
    ASSERT_TRUE(manager.init(&monitor, &factory));
    // No client connects here, so only the registration matters and the null factory result is not
    // reached.
    ASSERT_TRUE(manager.registerProtocol("TEST", [] { return nullptr; }));
    // The listening socket's subscription is queued for the monitor but handled only when the test
    // calls handleEvents.
    ASSERT_TRUE(manager.createServer("TEST", 0, "127.0.0.1"));
    manager.stop(); // queues the stop behind the subscription
    // Handles the queued events on this thread: the subscription throws and is logged, and the
    // stop queued behind it still reaches the monitor.
    manager.handleEvents();
    EXPECT_TRUE(monitor.stopped);
    EXPECT_TRUE(log.contains("Could not handle a socket event: std::bad_alloc", "error"));
    auto lines = log.lines();
    // The listening socket whose subscription threw is closed and logged; its fd is not known
    // here, so the line is matched by its start and end.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& line) {
        return line.message.starts_with("Could not watch the listening socket") &&
               line.message.ends_with(", closing it");
    }));
}
