#include "protocol/SocketsMonitorImpl.h"

#include "RuleClock.h"
#include "SocketTestSupport.h"
#include "protocol/SocketFactoryImpl.h"
#include "protocol/SocketsManager.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <future>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/resource.h>

using namespace Vorlanex;
using namespace SocketTest;

namespace {

// The one line of a newcomer turned away for want of a place.
const std::string refusal = "New client refused: every place is taken";

// A real monitor thread run by a real sockets manager, listening on the
// loopback interface for the recording protocol.
class SocketsMonitorImplTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(manager.init(monitor.get(), &factory));
        ASSERT_TRUE(manager.registerProtocol("TEST", [this] { return new RecordingHandler(recorder, *monitor); }));
        ASSERT_TRUE(manager.createServer("TEST", 0, "127.0.0.1"));
        port = boundPort(lastServerFd(log));
        ASSERT_NE(port, 0);
    }

    void TearDown() override
    {
        // Every connection still open is reclaimed here.
        manager.stop();
        EXPECT_EQ(recorder.read(&Recorder::closedUnderHandler), 0);
        for (int fd : clients)
            ::close(fd);
    }

    // A listening socket of its own for protocol; the client connected to it.
    int clientOf(const std::string& protocol, ProtocolHandlerFactory make)
    {
        if (!manager.registerProtocol(protocol, std::move(make)) || !manager.createServer(protocol, 0, "127.0.0.1"))
            return -1;
        int fd = connectTo(boundPort(lastServerFd(log)));
        if (fd >= 0)
            clients.push_back(fd);
        return fd;
    }

    int client()
    {
        int fd = connectTo(port);
        if (fd >= 0)
            clients.push_back(fd);
        return fd;
    }

    void close(int fd)
    {
        clients.erase(std::remove(clients.begin(), clients.end(), fd), clients.end());
        ::close(fd);
    }

    // Connects count clients and waits until each has its handler.
    std::vector<int> watchedClients(int count)
    {
        int made = recorder.read(&Recorder::made) + count;
        std::vector<int> fds;
        for (int i = 0; i < count; ++i) {
            int fd = client();
            EXPECT_GE(fd, 0);
            fds.push_back(fd);
        }
        EXPECT_TRUE(recorder.waitFor([&] { return recorder.made == made; }));
        return fds;
    }

    // Sends one message and waits until it is recorded; the server side's descriptor.
    int64_t roundTrip(int fd, const std::string& body)
    {
        size_t before = recordedCount();
        EXPECT_TRUE(writeAll(fd, frame(body)));
        EXPECT_TRUE(recorder.waitFor([&] { return recorder.messages.size() > before; }));
        std::lock_guard lock(recorder.mutex);
        if (recorder.messages.size() <= before)
            return -1;
        EXPECT_EQ(recorder.messages.back().body, body);
        return recorder.messages.back().fd;
    }

    size_t recordedCount()
    {
        std::lock_guard lock(recorder.mutex);
        return recorder.messages.size();
    }

    std::vector<std::string> bodies()
    {
        std::lock_guard lock(recorder.mutex);
        std::vector<std::string> result;
        for (const auto& message : recorder.messages)
            result.push_back(message.body);
        return result;
    }

    // Declared in this order so that the manager stops the monitor thread
    // first, then the monitor deletes its handlers while the recorder lives.
    TestSupport::LogCapture log;
    Recorder recorder;
    SocketFactoryImpl factory;
    std::unique_ptr<SocketsMonitorImpl> monitor = std::make_unique<SocketsMonitorImpl>();
    SocketsManager manager;
    std::vector<int> clients;
    uint16_t port = 0;
};

// A viewer stopped between any two looks at the time: each comes an hour
// after the last, so that each wake-up of the monitor shows a pause of all
// the time since the one before.
SocketsMonitorImpl::Clock::time_point stoppedViewer()
{
    static std::atomic<int64_t> hours{0};
    return SocketsMonitorImpl::Clock::time_point(std::chrono::hours(++hours));
}

// A message coming in that takes no step and brings no byte, where place
// says: it has the large place, waits for it, or neither.
class StalledMessage : public SinkHandler {
public:
    StalledMessage(LargePlace place, std::atomic<int>& made) : _place(place) { ++made; }
    bool pending() const override { return true; }
    bool receiving() const override { return _place != LargePlace::waits; }
    LargePlace largePlace() const override { return _place; }

private:
    const LargePlace _place;
};

// The same monitor, on a viewer that never runs between two wake-ups. The
// pace rule's span is shorter than the stall limit, so that a holder that
// brings nothing breaks the pace rule first.
class SocketsMonitorPausedTest : public SocketsMonitorImplTest {
protected:
    SocketsMonitorPausedTest()
    {
        monitor = std::make_unique<SocketsMonitorImpl>(MessageDeadlines::Limits{30s, 512u << 10, 10s}, &stoppedViewer);
    }

    // A client whose connection's message stands where place says.
    int stalledClient(const std::string& protocol, IProtocolHandler::LargePlace place)
    {
        return clientOf(protocol, [this, place] { return new StalledMessage(place, stalled); });
    }

    std::atomic<int> stalled{0};
};

} // namespace

TEST_F(SocketsMonitorImplTest, HeaderSplitOverTwoReadsWaitsForTheRest)
{
    int fd = client();
    ASSERT_GE(fd, 0);
    std::string bytes = frame("hello");
    ASSERT_TRUE(writeAll(fd, bytes.substr(0, 5)));
    // The second line comes after the handler has seen the bytes.
    ASSERT_TRUE(eventually([&] { return log.contains("Message still being read"); }));
    EXPECT_EQ(countStartingWith(log, "Read data from fd"), 1u);
    EXPECT_EQ(recordedCount(), 0u);

    ASSERT_TRUE(writeAll(fd, bytes.substr(5)));
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.messages.size() == 1; }));
    EXPECT_EQ(bodies(), std::vector<std::string>{"hello"});
    // One wake-up per event, not a loop spinning on the kept bytes.
    EXPECT_LT(countStartingWith(log, "echoing... "), 12u);
}

TEST_F(SocketsMonitorImplTest, SeveralMessagesInOneReadAreAllHandedOn)
{
    int fd = client();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(writeAll(fd, frame("one") + frame("") + frame("three")));
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.messages.size() == 3; }));
    EXPECT_EQ(bodies(), (std::vector<std::string>{"one", "", "three"}));
    EXPECT_EQ(countStartingWith(log, "Read data from fd"), 1u);
}

TEST_F(SocketsMonitorImplTest, AFullReadEndingInsideTheNextHeaderKeepsItsStart)
{
    int fd = client();
    ASSERT_GE(fd, 0);
    // The first 4096 bytes hold a whole message and 3 bytes of the next header;
    // the next message is longer than the buffer.
    std::string first(4096 - 8 - 3, 'a');
    std::string second(10000, 'b');
    for (size_t i = 0; i < second.size(); ++i)
        second[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(writeAll(fd, frame(first) + frame(second) + frame("tail")));
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.messages.size() == 3; }));
    EXPECT_EQ(bodies(), (std::vector<std::string>{first, second, "tail"}));
    auto lines = log.lines();
    auto read = std::find_if(lines.begin(), lines.end(),
                             [](const auto& line) { return line.message.rfind("Read data from fd", 0) == 0; });
    ASSERT_NE(read, lines.end());
    EXPECT_NE(read->message.find(": 4096 4096 => "), std::string::npos) << read->message;
}

TEST_F(SocketsMonitorImplTest, TwentiethDescriptorIsRefusedUntilAConnectionLeaves)
{
    std::vector<int> watched = watchedClients(19);
    ASSERT_EQ(recorder.read(&Recorder::alive), 19);

    int refused = client();
    ASSERT_GE(refused, 0);
    EXPECT_TRUE(seesEndOfStream(refused));
    EXPECT_EQ(countStartingWith(log, refusal), 1u);
    EXPECT_TRUE(recorder.waitFor([&] { return recorder.alive == 19; }));

    close(watched.front());
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.alive == 18; }));
    int accepted = client();
    ASSERT_GE(accepted, 0);
    EXPECT_GE(roundTrip(accepted, "back in"), 0);
    EXPECT_EQ(countStartingWith(log, refusal), 1u);
    EXPECT_EQ(linesAt(log, "error"), std::vector<std::string>{});
    // Every other connection still works.
    EXPECT_GE(roundTrip(watched.back(), "still here"), 0);
}

TEST_F(SocketsMonitorImplTest, WhileAClientIsConnectedTheLoopWakesByItselfSoThatAPauseOfTheViewerShows)
{
    std::vector<int> watched = watchedClients(1);
    const size_t woken = countStartingWith(log, "echoing... 0");
    // Every second: the deadline is only a guard.
    EXPECT_TRUE(eventually([&] { return countStartingWith(log, "echoing... 0") >= woken + 2; }));
}

TEST_F(SocketsMonitorImplTest, PeerClosingWithoutSendingIsClosed)
{
    int fd = client();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.made == 1; }));
    close(fd);
    EXPECT_TRUE(recorder.waitFor([&] { return recorder.alive == 0; }));
    EXPECT_TRUE(log.contains("Nothing received from client, closing connection", "debug"));
}

TEST_F(SocketsMonitorImplTest, PeerSendingAndClosingAtOnceIsClosedAfterItsMessage)
{
    int fd = client();
    ASSERT_GE(fd, 0);
    // Data and end of stream most likely reach one event: the read of 0 after
    // the message closes the connection too.
    ASSERT_TRUE(writeAll(fd, frame("last words")));
    close(fd);
    EXPECT_TRUE(recorder.waitFor([&] { return recorder.messages.size() == 1 && recorder.alive == 0; }));
}

TEST_F(SocketsMonitorImplTest, ResetConnectionIsClosedAsAnError)
{
    int fd = client();
    ASSERT_GE(fd, 0);
    int64_t server = roundTrip(fd, "hi");
    ASSERT_GE(server, 0);
    linger abort{1, 0};
    ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
    close(fd);
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.alive == 0; }));
    // The reset is reported as an error event, or, when it lands while the
    // monitor is reading, as a failed read.
    EXPECT_TRUE(log.contains("An error occured on the socket. Closing the " + std::to_string(server) +
                                 "\u00A0file descriptor...",
                             "error") ||
                log.contains("Nothing received from client, closing connection"));
}

TEST_F(SocketsMonitorImplTest, PeerLeavingMidFrameDropsThePartialMessage)
{
    int fd = client();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(writeAll(fd, header(100) + std::string(10, 'x')));
    ASSERT_TRUE(eventually([&] { return countStartingWith(log, "Read data from fd") == 1; }));
    close(fd);
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.alive == 0; }));
    EXPECT_EQ(recordedCount(), 0u);

    int next = client();
    ASSERT_GE(next, 0);
    EXPECT_GE(roundTrip(next, "fresh"), 0);
}

TEST_F(SocketsMonitorImplTest, BrokenStreamIsClosedWithItsHandlersLineAlone)
{
    int fd = client();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(writeAll(fd, header(kMaxMessage + 1) + "abc"));
    EXPECT_TRUE(seesEndOfStream(fd));
    EXPECT_TRUE(recorder.waitFor([&] { return recorder.alive == 0; }));
    EXPECT_EQ(linesAt(log, "error"),
              std::vector<std::string>{"Message of " + std::to_string(kMaxMessage + 1) + " bytes refused"});
    EXPECT_EQ(recordedCount(), 0u);
}

TEST_F(SocketsMonitorImplTest, SendGivesUpOnAClientThatNeverReads)
{
    monitor->setSendTimeout(100ms);
    int fd = client();
    ASSERT_GE(fd, 0);
    int64_t server = roundTrip(fd, "request");
    ASSERT_GE(server, 0);
    std::vector<uint8_t> reply(16 << 20, 7);
    EXPECT_FALSE(monitor->send(static_cast<int>(server), reply.data(), static_cast<int64_t>(reply.size())));
    uint8_t byte = 0;
    EXPECT_TRUE(monitor->send(static_cast<int>(server), &byte, 0));
    EXPECT_FALSE(monitor->send(static_cast<int>(server), &byte, -1));
}

TEST_F(SocketsMonitorImplTest, BusyConnectionKeepsDescriptorAndSlotUntilIdle)
{
    std::vector<int> others = watchedClients(18);
    recorder.setBusy(true);
    int fd = client();
    ASSERT_GE(fd, 0);
    int64_t server = roundTrip(fd, "request");
    ASSERT_GE(server, 0);

    // The peer is done sending but waits for its reply.
    ASSERT_EQ(::shutdown(fd, SHUT_WR), 0);
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.detached == 1; }));
    EXPECT_NE(::fcntl(static_cast<int>(server), F_GETFD), -1);

    // The slot is still taken.
    int waiting = client();
    ASSERT_GE(waiting, 0);
    EXPECT_TRUE(seesEndOfStream(waiting));
    EXPECT_EQ(countStartingWith(log, refusal), 1u);

    RecordingHandler* handler = nullptr;
    {
        std::lock_guard lock(recorder.mutex);
        ASSERT_EQ(recorder.busyHandlers.size(), 1u);
        handler = recorder.busyHandlers.front();
    }
    const std::string reply = "reply";
    EXPECT_TRUE(handler->sendResult(server, reinterpret_cast<const uint8_t*>(reply.data()), reply.size()));
    EXPECT_EQ(readBytes(fd, reply.size()), reply);

    handler->finishWork();
    EXPECT_TRUE(seesEndOfStream(fd));
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.alive == 18; }));
    EXPECT_EQ(recorder.read(&Recorder::closedUnderHandler), 0);
    int accepted = client();
    ASSERT_GE(accepted, 0);
    EXPECT_GE(roundTrip(accepted, "slot freed"), 0);
    EXPECT_EQ(countStartingWith(log, refusal), 1u);
    EXPECT_EQ(linesAt(log, "error"), std::vector<std::string>{});
}

TEST_F(SocketsMonitorImplTest, StopClosesEverythingAndRefusesNewConnections)
{
    int idle = client();
    ASSERT_GE(idle, 0);
    ASSERT_GE(roundTrip(idle, "idle"), 0);
    recorder.setBusy(true);
    int busy = client();
    ASSERT_GE(busy, 0);
    int64_t busyServer = roundTrip(busy, "busy");
    ASSERT_GE(busyServer, 0);

    manager.stop();
    EXPECT_TRUE(log.contains("Termination requested, stopping sockets monitoring"));
    EXPECT_TRUE(seesEndOfStream(idle));
    EXPECT_TRUE(seesEndOfStream(busy));
    EXPECT_EQ(connectTo(port), -1);
    EXPECT_EQ(recorder.read(&Recorder::alive), 1);

    // A reply still being written fails at once instead of waiting.
    uint8_t byte = 1;
    EXPECT_FALSE(monitor->send(static_cast<int>(busyServer), &byte, 1));
    manager.stop();

    // The handler's work ends after the monitor thread did; the monitor
    // deletes it when it goes.
    RecordingHandler* handler = nullptr;
    {
        std::lock_guard lock(recorder.mutex);
        ASSERT_EQ(recorder.busyHandlers.size(), 1u);
        handler = recorder.busyHandlers.front();
    }
    handler->finishWork();
    monitor.reset();
    EXPECT_EQ(recorder.read(&Recorder::alive), 0);
    EXPECT_EQ(recorder.read(&Recorder::closedUnderHandler), 0);
}

namespace {

// Takes every byte and keeps none, slowly: a peer streaming to it always has
// more waiting.
class SlowSink : public SinkHandler {
public:
    bool parseStream(int64_t, const uint8_t*, uint64_t, uint64_t count, uint64_t& consumed) override
    {
        std::this_thread::sleep_for(200us);
        consumed = count;
        return false;
    }
};

// Fails on the first bytes it is given.
class ThrowingHandler : public SlowSink {
public:
    bool parseStream(int64_t, const uint8_t*, uint64_t, uint64_t, uint64_t&) override
    {
        throw std::runtime_error("no room for this message");
    }
};

} // namespace

namespace {

// Takes every free descriptor number below the highest one in use, so that
// the next descriptor made gets the number closed last.
class NoDescriptorHoles {
public:
    NoDescriptorHoles()
    {
        int highest = -1;
        for (int fd = 0; fd < 1024; ++fd)
            highest = ::fcntl(fd, F_GETFD) != -1 ? fd : highest;
        for (int fd = 0; fd < highest; ++fd) {
            if (::fcntl(fd, F_GETFD) == -1)
                _plugs.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        }
    }
    ~NoDescriptorHoles()
    {
        for (int fd : _plugs)
            ::close(fd);
    }

private:
    std::vector<int> _plugs;
};

} // namespace

// One pass of the loop can carry an event of a connection closed earlier in
// that pass, whose descriptor number a newcomer accepted meanwhile took: the
// event is the old connection's and leaves the newcomer alone.
TEST_F(SocketsMonitorImplTest, EventOfAClosedConnectionNeverReachesTheNewcomerOnItsDescriptor)
{
    const int listening = lastServerFd(log);
    recorder.setBusy(true);
    int leaving = client();
    ASSERT_GE(leaving, 0);
    const int64_t reused = roundTrip(leaving, "request");
    ASSERT_GE(reused, 0);
    // Done sending, its request still running: the descriptor stays watched.
    ASSERT_EQ(::shutdown(leaving, SHUT_WR), 0);
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.detached == 1; }));
    recorder.setBusy(false);
    RecordingHandler* busy = nullptr;
    {
        std::lock_guard lock(recorder.mutex);
        ASSERT_EQ(recorder.busyHandlers.size(), 1u);
        busy = recorder.busyHandlers.front();
    }

    MonitorGate gate;
    int held = clientOf("GATE", [&gate] { return new GateHandler(gate); });
    ASSERT_GE(held, 0);
    ASSERT_TRUE(writeAll(held, "x"));
    ASSERT_TRUE(gate.waitEntered());
    // The monitor thread is held: what follows reaches its next pass in this
    // order. Its request done, the old connection is to be closed; a
    // newcomer waits to be accepted; the old peer resets.
    NoDescriptorHoles noHoles;
    busy->finishWork();
    int newcomer = client();
    ASSERT_GE(newcomer, 0);
    ASSERT_TRUE(reports(listening, POLLIN));
    linger abort{1, 0};
    ASSERT_EQ(::setsockopt(leaving, SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
    int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::dup2(devNull, leaving), leaving); // closed without leaving a free number
    ::close(devNull);
    ASSERT_TRUE(reports(static_cast<int>(reused), POLLERR | POLLHUP));
    gate.open();

    ASSERT_TRUE(recorder.waitFor([&] { return recorder.made == 2; }));
    EXPECT_EQ(roundTrip(newcomer, "still here"), reused);
    EXPECT_EQ(recorder.read(&Recorder::alive), 1);
    // The old connection's reset came in the same pass, after the newcomer took its number.
    EXPECT_TRUE(log.contains("Event of an earlier connection on fd " + std::to_string(reused) + " ignored", "debug"));
    EXPECT_EQ(log.count("An error occured on the socket. Closing the " + std::to_string(reused) +
                        "\u00A0file descriptor..."),
              0u);
}

TEST_F(SocketsMonitorImplTest, StreamingClientHoldsNeitherTheOthersNorStop)
{
    int streaming = clientOf("SINK", [] { return new SlowSink; });
    ASSERT_GE(streaming, 0);
    std::atomic<bool> done{false};
    std::atomic<size_t> sent{0};
    std::thread streamer([&] {
        const std::string chunk(1 << 16, '\0');
        while (!done && writeAll(streaming, chunk))
            sent += chunk.size();
    });
    // The monitor reads it, and far more is waiting than one read takes.
    EXPECT_TRUE(eventually([&] { return sent > (1u << 20) && countStartingWith(log, "Read data from fd") > 0; }));

    int other = client();
    EXPECT_GE(other, 0);
    EXPECT_GE(roundTrip(other, "still served"), 0);
    auto stopped = std::async(std::launch::async, [&] { manager.stop(); });
    EXPECT_EQ(stopped.wait_for(kDeadline), std::future_status::ready);
    // Stop closing the stream ends the streamer; the flag ends it if stop hangs.
    done = true;
    streamer.join();
    stopped.get();
}

TEST_F(SocketsMonitorImplTest, ThrowingFactoryOrHandlerCostsOnlyItsConnection)
{
    int unequipped = clientOf("NO_MEMORY", []() -> IProtocolHandler* { throw std::bad_alloc(); });
    ASSERT_GE(unequipped, 0);
    EXPECT_TRUE(seesEndOfStream(unequipped));
    EXPECT_TRUE(log.contains("Could not make the handler of a client connection: std::bad_alloc", "error"));
    EXPECT_TRUE(log.contains("Could not get protocol handler for the client connection", "error"));

    int failing = clientOf("THROWING", [] { return new ThrowingHandler; });
    ASSERT_GE(failing, 0);
    ASSERT_TRUE(writeAll(failing, frame("boom")));
    EXPECT_TRUE(seesEndOfStream(failing));
    auto lines = log.lines();
    auto failed = std::find_if(lines.begin(), lines.end(), [](const auto& line) {
        return line.message.rfind("Could not handle an event of fd ", 0) == 0;
    });
    ASSERT_NE(failed, lines.end());
    EXPECT_EQ(failed->level, "error");
    EXPECT_NE(failed->message.find(": no room for this message"), std::string::npos) << failed->message;

    // The monitor thread still accepts and serves.
    int fd = client();
    ASSERT_GE(fd, 0);
    EXPECT_GE(roundTrip(fd, "after"), 0);
}

TEST(SocketsMonitorImplAlone, DestroyedMonitorDeletesHandlersBeforeClosingTheirDescriptors)
{
    TestSupport::LogCapture log;
    Recorder recorder;
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
    {
        SocketsMonitorImpl monitor;
        int wakeFd = -1;
        ASSERT_TRUE(monitor.init({}, wakeFd));
        ASSERT_TRUE(monitor.subscribe(pair[0], new RecordingHandler(recorder, monitor, pair[0]), {}));
    }
    EXPECT_EQ(recorder.read(&Recorder::alive), 0);
    EXPECT_EQ(recorder.read(&Recorder::closedUnderHandler), 0);
    EXPECT_EQ(::fcntl(pair[0], F_GETFD), -1);
    ::close(pair[1]);
}

TEST(SocketsMonitorImplAlone, WakesWithoutACallbackAndNeverBlocksOnAFullPipe)
{
    SocketsMonitorImpl monitor;
    EXPECT_EQ(monitor.run(), -1); // no init: nothing to watch

    int wakeFd = -1;
    ASSERT_TRUE(monitor.init({}, wakeFd));
    EXPECT_GE(wakeFd, 0);
    EXPECT_FALSE(monitor.init({}, wakeFd));
    // Far more wake-ups than the pipe holds: the surplus is dropped, not waited for.
    for (int i = 0; i < 100000; ++i)
        ASSERT_TRUE(monitor.trigger());

    SocketEvent stop;
    stop.stop = true;
    EXPECT_FALSE(monitor.handleEvent(stop));
    std::thread loop([&] { EXPECT_EQ(monitor.run(), 0); });
    loop.join();
}

// Tests that run out of descriptors log nothing: the sanitizers' own checks
// of a formatted line need a descriptor too.

namespace {

// The lowest descriptor number free now.
int lowestFreeFd()
{
    int fd = ::dup(0);
    ::close(fd);
    return fd;
}

// Lets no new descriptor be made (beyond room more) until it goes.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t room)
    {
        ::getrlimit(RLIMIT_NOFILE, &_saved);
        rlimit tight = _saved;
        tight.rlim_cur = static_cast<rlim_t>(lowestFreeFd()) + room;
        _set = ::setrlimit(RLIMIT_NOFILE, &tight) == 0;
    }
    ~DescriptorLimit() { lift(); }
    void lift()
    {
        if (_set)
            ::setrlimit(RLIMIT_NOFILE, &_saved);
        _set = false;
    }
    bool set() const { return _set; }

private:
    rlimit _saved{};
    bool _set = false;
};

// The process's listening socket with the highest number.
int lastListeningFd()
{
    int found = -1;
    for (int fd = 0; fd < 1024; ++fd) {
        int listening = 0;
        socklen_t length = sizeof listening;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening != 0)
            found = fd;
    }
    return found;
}

} // namespace

TEST(SocketsMonitorImplAlone, FailedInitLeavesNothingOpen)
{
    // No room for the pipe, then room for the pipe but not the epoll instance.
    for (rlim_t room : {rlim_t(0), rlim_t(2)}) {
        SocketsMonitorImpl monitor;
        int lowest = lowestFreeFd();
        int wakeFd = -1;
        bool initialised = false;
        {
            DescriptorLimit limit(room);
            ASSERT_TRUE(limit.set());
            initialised = monitor.init([] {}, wakeFd);
        }
        EXPECT_FALSE(initialised);
        EXPECT_EQ(lowestFreeFd(), lowest) << "a descriptor was left open";
        EXPECT_EQ(monitor.run(), -1);
    }
}

TEST(SocketsMonitorImplAlone, OutOfDescriptorsLeavesConnectionsInTheBacklog)
{
    Recorder recorder;
    SocketFactoryImpl factory;
    SocketsMonitorImpl monitor;
    SocketsManager manager;
    ASSERT_TRUE(manager.init(&monitor, &factory));
    ASSERT_TRUE(manager.registerProtocol("TEST", [&] { return new RecordingHandler(recorder, monitor); }));
    ASSERT_TRUE(manager.createServer("TEST", 0, "127.0.0.1"));
    uint16_t port = boundPort(lastListeningFd());
    ASSERT_NE(port, 0);
    std::vector<int> clients;
    clients.push_back(connectTo(port));
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.made == 1; }));
    // The first connection's events are all handled before descriptors run
    // out: UndefinedBehaviorSanitizer checks a handler's type the first time
    // it is called through a pipe of its own, and with no descriptor left it
    // would report a sound handler as a broken object.
    ASSERT_TRUE(writeAll(clients.front(), frame("settled")));
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.messages.size() == 1; }));

    // Standard error goes to a pipe of ours while accept fails.
    int errPipe[2];
    ASSERT_EQ(::pipe(errPipe), 0);
    int savedErr = ::dup(2);
    int waiting = ::socket(AF_INET, SOCK_STREAM, 0);
    clients.push_back(waiting);
    ::dup2(errPipe[1], 2);
    const std::string expected = "accept: Too many open files\n";
    std::string printed;
    int connected = -1;
    {
        DescriptorLimit limit(0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(waiting, reinterpret_cast<sockaddr*>(&address), sizeof address);
        printed = readBytes(errPipe[0], expected.size());
    }
    ::dup2(savedErr, 2);
    for (int fd : {savedErr, errPipe[0], errPipe[1]})
        ::close(fd);
    EXPECT_EQ(connected, 0);
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(recorder.read(&Recorder::made), 1);

    // The next connection's event accepts both.
    clients.push_back(connectTo(port));
    EXPECT_TRUE(recorder.waitFor([&] { return recorder.made == 3; }));
    for (int fd : clients)
        ::close(fd);
}

TEST_F(SocketsMonitorPausedTest, NeitherMessageRuleCountsTheTimeTheViewerDidNotRun)
{
    using LargePlace = IProtocolHandler::LargePlace;
    RuleClock rules(*monitor);
    // The large place's holder and a message waiting for it, and a message
    // that needs no place.
    ASSERT_GE(stalledClient("HOLDER", LargePlace::has), 0);
    ASSERT_GE(stalledClient("WAITER", LargePlace::waits), 0);
    ASSERT_GE(stalledClient("OTHER", LargePlace::none), 0);
    ASSERT_TRUE(eventually([&] { return stalled.load() == 3; }));

    // Past the pace's span, then past the stall limit, each judged.
    for (auto time : {15s, 20s}) {
        ASSERT_TRUE(rules.pass(time));
        ASSERT_TRUE(rules.nextPass());
        EXPECT_EQ(linesAt(log, "warn"), std::vector<std::string>{}) << time.count();
    }
}

TEST_F(SocketsMonitorPausedTest, NoConnectionIsQuietForANewcomerInTimeTheViewerDidNotRun)
{
    std::vector<int> watched = watchedClients(19);
    // Past the newcomer grace, all of it while the viewer did not run.
    std::this_thread::sleep_for(2 * SocketsMonitorImpl::newcomerGrace);

    int late = client();
    ASSERT_GE(late, 0);
    ASSERT_TRUE(eventually([&] { return !linesAt(log, "warn").empty(); }));
    ASSERT_EQ(countStartingWith(log, refusal), 1u);
    EXPECT_EQ(linesAt(log, "warn").size(), 1u);
    EXPECT_TRUE(seesEndOfStream(late));
}
