#include "ControlClient.h"
#include "ControlServerStack.h"
#include "FailingAllocations.h"
#include "RefusingChunks.h"
#include "RuleClock.h"
#include "WrappedHandler.h"

#include "protocol/MemoryGiveBack.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;
using FramingTest::command;
using FramingTest::setCurrentDatetime;

namespace {

constexpr auto stallLimit = std::chrono::duration_cast<std::chrono::milliseconds>(MessageDeadlines::Limits{}.stall);

// What the monitor's lines tell, followed from where the last look stopped,
// so that a test polling it copies only the lines that are new.
class MonitorLog {
public:
    explicit MonitorLog(const TestSupport::LogCapture& log) : _log(log) {}

    // The bytes read from every connection.
    uint64_t bytesRead() { return update().bytes; }
    size_t reads() { return update().reads; }
    // Connections closed by the stall rule, and by the pace rule.
    size_t stalls() { return update().stalls; }
    size_t tooSlow() { return update().tooSlow; }
    // Passes that saw a connection take the large place, or wait for it.
    size_t placesTaken() { return update().taken; }
    size_t placesAwaited() { return update().awaited; }

private:
    struct Counts {
        uint64_t bytes = 0;
        size_t reads = 0;
        size_t stalls = 0;
        size_t tooSlow = 0;
        size_t taken = 0;
        size_t awaited = 0;
    };

    static bool has(const std::string& message, const std::string& part)
    {
        return message.find(part) != std::string::npos;
    }

    const Counts& update()
    {
        const std::string read = "Read data from fd ";
        for (const auto& line : _log.linesFrom(_seen)) {
            ++_seen;
            const std::string& message = line.message;
            if (message.compare(0, read.size(), read) == 0) {
                // "Read data from fd F: ROOM N => ..."
                std::istringstream fields(message.substr(message.find(':') + 1));
                uint64_t room = 0;
                uint64_t n = 0;
                fields >> room >> n;
                _counts.bytes += n;
                ++_counts.reads;
            } else if (line.level == "warn" && has(message, "its message made no progress")) {
                ++_counts.stalls;
            } else if (line.level == "warn" && has(message, "while another waited for the large place")) {
                ++_counts.tooSlow;
            } else if (has(message, " has the large place")) {
                ++_counts.taken;
            } else if (has(message, " waits for the large place")) {
                ++_counts.awaited;
            }
        }
        return _counts;
    }

    const TestSupport::LogCapture& _log;
    size_t _seen = 0;
    Counts _counts;
};

using SocketTest::kHeavyDeadline;

// The control protocol on a system that refuses the memory of any block of
// refused bytes or more (its connection's memory's chunks too) while the
// handler takes in what was read.
class RefusingHandler : public TestSupport::WrappedHandler {
public:
    static constexpr size_t refused = 32u << 10;

    using WrappedHandler::WrappedHandler;

    bool parseStream(int64_t fd, const uint8_t* data, uint64_t offset, uint64_t count, uint64_t& consumed) override
    {
        FaultTest::RefusingAllocations refusing(refused);
        return WrappedHandler::parseStream(fd, data, offset, count, consumed);
    }
};

// Writes zeros to fd until its socket takes no more, without waiting: the
// bytes written.
size_t fillSocket(int fd)
{
    const std::string zeros(64u << 10, '\0');
    size_t written = 0;
    for (;;) {
        const ssize_t n = ::send(fd, zeros.data(), zeros.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0)
            return written;
        written += static_cast<size_t>(n);
    }
}

// A client pushing a message bit by bit, or its rest on a thread of its own
// while the server leaves its socket full. However the test ends, the socket
// is shut and that thread has ended before the client goes: no failed
// assertion leaves a send waiting.
class Upload {
public:
    explicit Upload(uint16_t port) { _connected = client.connect(port); }
    ~Upload()
    {
        if (_background.valid()) {
            if (_background.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                ::shutdown(client.fd(), SHUT_RDWR);
            _background.wait();
        }
    }
    Upload(const Upload&) = delete;
    Upload& operator=(const Upload&) = delete;

    bool connected() const { return _connected; }
    bool send(const std::string& bytes) { return client.sendRaw(bytes); }
    void sendInBackground(std::string bytes)
    {
        _bytes = std::move(bytes);
        _background = std::async(std::launch::async, [this] { return client.sendRaw(_bytes); });
    }
    // Whether the bytes sent in the background have all gone.
    bool sentInBackground()
    {
        return _background.valid() && _background.wait_for(kHeavyDeadline) == std::future_status::ready &&
               _background.get();
    }

    ControlClient client;

private:
    bool _connected = false;
    std::string _bytes;
    std::future<bool> _background;
};

// The whole control server on loopback, as the program runs it.
class ControlServerLoadTest : public ::testing::Test {
protected:
    // limits: the monitor's rules for the messages coming in.
    explicit ControlServerLoadTest(const MessageDeadlines::Limits& limits = {}) : stack(limits) {}

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(stack.start(error)) << error;
    }

    ControlClient connected()
    {
        ControlClient client;
        EXPECT_TRUE(client.connect(stack.port()));
        return client;
    }

    // One GetCurrentDatetime round trip.
    static bool answers(ControlClient& client)
    {
        std::string reply;
        uint64_t datetime = 0;
        return client.send(command(API::OpCode::GetCurrentDatetime)) && client.readReply(reply) &&
               readDatetime(reply, datetime);
    }

    // The datetime the client's GetCurrentDatetime reads.
    static bool readsDatetime(ControlClient& client, uint64_t& datetime)
    {
        std::string reply;
        return client.send(command(API::OpCode::GetCurrentDatetime)) && client.readReply(reply) &&
               readDatetime(reply, datetime);
    }

    // A new connection is answered once the monitor has a slot for it;
    // tried again until the deadline.
    bool newClientAnswered(ControlClient& client)
    {
        return SocketTest::eventually([&] { return client.connect(stack.port()) && answers(client); });
    }

    // An extraction whose every GetExtraction reply takes bytes.
    void prepareExtraction(uint32_t bytes)
    {
        ExtractionBucket& bucket = stack.engine.extractions[RenderableId(true, 1, 12, 1, 7, 3)];
        bucket.image.allocate(bytes / 4096, 1024, 1, 4, nullptr);
        bucket.image.dataType = Image::Float32;
        bucket.image.filled = true;
    }

    // A client of a protocol of its own, whose connections make handlers
    // with make.
    bool clientOf(const std::string& protocol, ProtocolHandlerFactory make, ControlClient& client)
    {
        SocketsManager& manager = stack.engine.socketsManager;
        const uint16_t port = freeLoopbackPort();
        return port != 0 && manager.registerProtocol(protocol, std::move(make)) &&
               manager.createServer(protocol, port, "127.0.0.1") && client.connect(port);
    }

    // A client whose reads hold the monitor thread at gate.
    bool gateClient(SocketTest::MonitorGate& gate, ControlClient& client)
    {
        return clientOf("GATE", [&gate] { return new SocketTest::GateHandler(gate); }, client);
    }

    // Lines of the level that end with text, looked for once.
    size_t linesEndingWith(const std::string& level, const std::string& text) const
    {
        const auto lines = log.lines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
            return line.level == level && line.message.size() >= text.size() &&
                   line.message.compare(line.message.size() - text.size(), text.size(), text) == 0;
        }));
    }

    // Installed before the server's threads start, and gone after them.
    LogCapture log;
    MonitorLog monitorLog{log};
    ControlServerStack stack;
};

// The same server, where each connection may hold 256 KiB, so that a message
// past that needs the large place, and whose holder must bring 8 KiB a second
// (240 KiB in each 30 s span) while another waits for it: the rules of the
// program, scaled down so that a test moves a few megabytes at most.
class ControlServerLargePlaceTest : public ControlServerLoadTest {
protected:
    static constexpr uint64_t room = 256u << 10;
    static constexpr uint64_t pace = 8u << 10;
    static constexpr auto span = std::chrono::seconds(30);
    // A long message, of 2.5 MiB: its first bytes (start) take the place or
    // wait for it, and its rest, at soundPace a second (four times the pace),
    // takes over a minute.
    static constexpr uint32_t longMessage = 5u << 19;
    static constexpr size_t start = 160u << 10;
    static constexpr size_t soundPace = 32u << 10;

    explicit ControlServerLargePlaceTest(uint64_t hold = room)
        : ControlServerLoadTest(MessageDeadlines::Limits{stallLimit, pace, span})
    {
        stack.holdLimit = hold;
    }

    // The rules run on the test's time.
    SocketTest::RuleClock ruleClock{stack.monitor};

    // A message setting datetime, of size bytes.
    static std::string pushed(uint64_t datetime, uint32_t size)
    {
        return ControlClient::framed(setCurrentDatetime(datetime, size));
    }

    // The first bytes of holder's message (a header announcing announced
    // bytes and 160 KiB of zeros by default) take the large place, once the
    // monitor has seen it.
    void takeLargePlace(Upload& holder, const std::string& start)
    {
        ASSERT_TRUE(holder.connected());
        const size_t taken = monitorLog.placesTaken();
        ASSERT_TRUE(holder.send(start));
        ASSERT_TRUE(SocketTest::eventually([&] { return monitorLog.placesTaken() > taken; }));
    }
    void takeLargePlace(Upload& holder, uint64_t announced = 4u << 20)
    {
        takeLargePlace(holder, SocketTest::header(announced) + std::string(start, '\0'));
    }

    // A message of 1 MiB setting datetime, after what comes before it, sent
    // in the background on a full socket; once it waits for room, and when
    // nothing comes before it, once the monitor has seen it wait for the
    // large place (from then on, the holder's pace is judged).
    void pushWaiting(Upload& waiting, uint64_t datetime, const std::string& before = {})
    {
        ASSERT_TRUE(waiting.connected());
        const std::string message = pushed(datetime, 1u << 20);
        const std::string waits = "Message of " + std::to_string(message.size() - 8) + " bytes waits for ";
        const size_t waited = SocketTest::countStartingWith(log, waits);
        const size_t awaited = monitorLog.placesAwaited();
        waiting.sendInBackground(before + message);
        ASSERT_TRUE(SocketTest::eventually([&] { return SocketTest::countStartingWith(log, waits) > waited; }));
        if (before.empty()) {
            ASSERT_TRUE(SocketTest::eventually([&] { return monitorLog.placesAwaited() > awaited; }));
        }
    }

    // The waiting message has all gone and run: its client reads its datetime.
    void expectRan(Upload& waiting, uint64_t datetime)
    {
        ASSERT_TRUE(waiting.sentInBackground());
        uint64_t current = 0;
        ASSERT_TRUE(readsDatetime(waiting.client, current));
        EXPECT_EQ(current, datetime);
    }

    // The rest of a message, chunk bytes at a time after each second of the
    // test's time; false once the connection is closed for it. Each chunk is
    // read whole before the time moves on.
    bool upload(Upload& uploading, const std::string& rest, size_t chunk)
    {
        for (size_t at = 0; at < rest.size(); at += chunk) {
            const uint64_t read = monitorLog.bytesRead();
            const std::string part = rest.substr(at, chunk);
            if (!ruleClock.pass(std::chrono::seconds(1)) || !uploading.send(part) || !SocketTest::eventually([&] {
                    return monitorLog.bytesRead() >= read + part.size() || monitorLog.tooSlow() + monitorLog.stalls() > 0;
                }))
                return false;
            if (monitorLog.tooSlow() + monitorLog.stalls() > 0)
                return false;
        }
        return true;
    }

    // The rest of a long message after its start, at the sound pace.
    bool keepPace(Upload& uploading, const std::string& message)
    {
        return upload(uploading, message.substr(start), soundPace);
    }

    // 20 s of the test's time, judged, then 4 KiB (a step of the holder's
    // 4 MiB), read whole and judged, until the holder is closed by the pace
    // rule or limit steps have passed: the steps of 20 s taken, -1 when the
    // monitor did not follow.
    int dripUntilTooSlow(Upload& dripping, int limit)
    {
        const std::string drop(4096, '\0');
        for (int steps = 1; steps <= limit; ++steps) {
            const uint64_t read = monitorLog.bytesRead();
            if (!ruleClock.pass(std::chrono::seconds(20)) || !ruleClock.nextPass())
                return -1;
            if (monitorLog.tooSlow() > 0)
                return steps;
            if (!dripping.send(drop) ||
                !SocketTest::eventually([&] { return monitorLog.bytesRead() >= read + drop.size(); }) ||
                !ruleClock.nextPass())
                return -1;
        }
        return limit;
    }
};

// Where each connection may hold 16 KiB: a message of a few dozen kilobytes
// needs the large place, and fits whole in the socket's buffers while its
// connection is not read.
class ControlServerTinyHoldTest : public ControlServerLargePlaceTest {
protected:
    ControlServerTinyHoldTest() : ControlServerLargePlaceTest(16u << 10) {}
};

// Where what closed connections held goes back once they held 1 MiB.
class ControlServerGiveBackTest : public ControlServerLoadTest {
protected:
    ControlServerGiveBackTest() { stack.giveBackDue = 1u << 20; }
};

// Where each connection may hold 1 MiB.
class ControlServerSmallHoldTest : public ControlServerLoadTest {
protected:
    ControlServerSmallHoldTest() { stack.holdLimit = 1u << 20; }
};

// Where a connection's requests wait once its client leaves 1 MiB of replies
// unread, and every GetExtraction is answered with 512 KiB: a client that
// does not read fills its socket and its limit with a few replies.
class ControlServerSmallRepliesTest : public ControlServerLoadTest {
protected:
    static constexpr uint32_t reply = 512u << 10;

    ControlServerSmallRepliesTest() { stack.unreadLimit = 1u << 20; }
};

} // namespace

TEST_F(ControlServerLoadTest, NineteenClientsAreServedTheTwentiethOnlyOnceOneLeaves)
{
    // Clients that have all spoken within the newcomer grace keep their places.
    stack.monitor.setNewcomerGrace(std::chrono::hours(1));
    std::vector<ControlClient> clients;
    for (int k = 0; k < 19; ++k) {
        clients.push_back(connected());
        // Answered before the next connects, so that each is watched by then.
        ASSERT_TRUE(answers(clients.back())) << "client " << k;
    }
    // All nineteen at once.
    for (auto& client : clients)
        ASSERT_TRUE(client.send(command(API::OpCode::GetCurrentDatetime)));
    for (auto& client : clients) {
        std::string reply;
        EXPECT_TRUE(client.readReply(reply));
    }

    // Newcomers are turned away, each with one line saying why.
    for (int k = 0; k < 3; ++k) {
        ControlClient refused = connected();
        EXPECT_TRUE(refused.closedByPeer()) << k;
    }
    EXPECT_EQ(SocketTest::countStartingWith(log, "New client refused: every place is taken by a connection with work "
                                                 "in hand or heard from within 3600000 ms"),
              3u);
    EXPECT_FALSE(log.contains("No buffer available in the pool!"));

    clients.front().close();
    ControlClient late;
    EXPECT_TRUE(newClientAnswered(late));
    for (size_t k = 1; k < clients.size(); ++k)
        EXPECT_TRUE(answers(clients[k])) << "client " << k;
}

TEST_F(ControlServerLoadTest, ClientsLeavingMidRequestOrBeforeTheirRepliesHarmNoOne)
{
    ControlClient steady = connected();
    const std::string request = ControlClient::framed(setCurrentDatetime(ControlServerStack::lower + 7200));
    for (size_t cut : {size_t{3}, size_t{8}, request.size() - 1}) {
        ControlClient leaving = connected();
        ASSERT_TRUE(leaving.sendRaw(request.substr(0, cut)));
        leaving.close();
    }
    // Whole requests whose replies find their client gone.
    for (int k = 0; k < 10; ++k) {
        ControlClient impatient = connected();
        for (int r = 0; r < 20; ++r)
            ASSERT_TRUE(impatient.send(command(API::OpCode::ListSources)));
        impatient.close();
    }

    // No cut request took effect.
    std::string reply;
    uint64_t datetime = 0;
    ASSERT_TRUE(steady.send(command(API::OpCode::GetCurrentDatetime)));
    ASSERT_TRUE(steady.readReply(reply));
    ASSERT_TRUE(readDatetime(reply, datetime));
    EXPECT_EQ(datetime, ControlServerStack::lower + 86400);
    // Every slot they held came back: eighteen more can be served.
    std::vector<ControlClient> crowd(18);
    for (size_t k = 0; k < crowd.size(); ++k)
        ASSERT_TRUE(newClientAnswered(crowd[k])) << "client " << k;
    EXPECT_TRUE(answers(steady));
}

TEST_F(ControlServerSmallRepliesTest, ClientsThatDoNotReadHoldUpNoOneAndLoseNoReply)
{
    prepareExtraction(reply);
    // More of them than there are workers, each asking for 16 MiB of
    // replies: several times what their sockets take.
    constexpr int stalled = 4;
    constexpr int requests = 32;
    ControlClient other = connected();
    std::vector<ControlClient> readers;
    for (int s = 0; s < stalled; ++s) {
        readers.push_back(connected());
        for (int k = 0; k < requests; ++k)
            ASSERT_TRUE(readers.back().send(command(API::OpCode::GetExtraction)));
    }
    // Each runs until its unread replies pass the limit, then its requests wait.
    ASSERT_TRUE(SocketTest::eventually([&] { return SocketTest::countStartingWith(log, "Requests of fd ") >= stalled; }));
    for (int k = 0; k < 10; ++k)
        ASSERT_TRUE(answers(other)) << "round trip " << k;
    // Answered while most of their replies are still to be made.
    EXPECT_LT(log.count("Extraction built"), static_cast<size_t>(stalled * requests / 2));

    // They read at last: every reply comes, whole and in order.
    for (auto& client : readers) {
        for (int k = 0; k < requests; ++k) {
            std::string body;
            ASSERT_TRUE(client.readReply(body)) << "reply " << k;
            EXPECT_GT(body.size(), reply);
        }
    }
    EXPECT_EQ(log.count("Extraction built"), static_cast<size_t>(stalled * requests));
    EXPECT_FALSE(log.contains("Failed to send data"));
    EXPECT_TRUE(answers(other));
}

TEST_F(ControlServerLoadTest, ABusyClientAndAnotherTakeTurnsOnTheMainThread)
{
    ControlClient busy = connected();
    ControlClient other = connected();
    ASSERT_TRUE(answers(busy));
    ASSERT_TRUE(answers(other));

    // Frames are run here, one request each: the order of the turns shows.
    stack.holdFrames(true);
    constexpr int flood = 50;
    for (int k = 0; k < flood; ++k)
        ASSERT_TRUE(busy.send(setCurrentDatetime(ControlServerStack::lower + 100 + k)));
    MainThreadQueue& queue = stack.engine.mainThreadQueue;
    ASSERT_TRUE(SocketTest::eventually([&] { return queue.scheduled() == 1; }));
    ASSERT_TRUE(other.send(command(API::OpCode::GetCurrentDatetime)));
    ASSERT_TRUE(SocketTest::eventually([&] { return queue.scheduled() == 2; }));

    // One of the busy client's, then the other's: its reply after two frames,
    // while 49 of the flood still wait.
    EXPECT_EQ(stack.frame(MainThreadQueue::Clock::duration::zero()), 1u);
    EXPECT_EQ(stack.frame(MainThreadQueue::Clock::duration::zero()), 1u);
    std::string reply;
    uint64_t datetime = 0;
    ASSERT_TRUE(other.readReply(reply));
    ASSERT_TRUE(readDatetime(reply, datetime));
    EXPECT_EQ(datetime, ControlServerStack::lower + 100);

    stack.holdFrames(false);
    ASSERT_TRUE(answers(busy));
    ASSERT_TRUE(other.send(command(API::OpCode::GetCurrentDatetime)));
    ASSERT_TRUE(other.readReply(reply));
    ASSERT_TRUE(readDatetime(reply, datetime));
    EXPECT_EQ(datetime, ControlServerStack::lower + 100 + flood - 1);
}

TEST_F(ControlServerLoadTest, TheConnectionIdleLongestGivesItsPlaceToANewClient)
{
    std::vector<ControlClient> clients;
    for (int k = 0; k < 19; ++k) {
        clients.push_back(connected());
        ASSERT_TRUE(answers(clients.back())) << "client " << k;
    }
    // The first was the first to come, but not the last to speak.
    ASSERT_TRUE(answers(clients.front()));

    // The program waits a minute; here no idle time is too short.
    stack.monitor.setIdleLimit(std::chrono::milliseconds(0));
    ControlClient late = connected();
    ASSERT_TRUE(answers(late));
    EXPECT_TRUE(clients[1].closedByPeer());
    EXPECT_EQ(SocketTest::countStartingWith(log, "Connection "), 1u);
    EXPECT_TRUE(answers(clients.front()));
    for (size_t k = 2; k < clients.size(); ++k)
        EXPECT_TRUE(answers(clients[k])) << "client " << k;
}

TEST_F(ControlServerLoadTest, BusyClientsNeverIdleStillLetANewcomerIn)
{
    // The program's grace is a second; here any quiet time will do. The idle
    // limit stays a minute: nobody is idle.
    stack.monitor.setNewcomerGrace(std::chrono::milliseconds(0));
    std::vector<ControlClient> clients;
    for (int k = 0; k < 19; ++k) {
        clients.push_back(connected());
        ASSERT_TRUE(answers(clients.back())) << "client " << k;
    }
    // The first to come spoke last.
    ASSERT_TRUE(answers(clients[0]));

    for (int newcomer = 0; newcomer < 3; ++newcomer) {
        ControlClient late = connected();
        EXPECT_TRUE(answers(late)) << newcomer;
        clients.push_back(std::move(late));
    }
    // Each newcomer took the place of the quietest: clients 1, 2 and 3.
    EXPECT_EQ(SocketTest::countStartingWith(log, "Connection "), 3u);
    EXPECT_FALSE(log.contains("No buffer available in the pool!"));
    for (size_t k : {1u, 2u, 3u})
        EXPECT_TRUE(clients[k].closedByPeer()) << "client " << k;
    EXPECT_TRUE(answers(clients[0]));
    for (size_t k = 4; k < clients.size(); ++k)
        EXPECT_TRUE(answers(clients[k])) << "client " << k;
}

TEST_F(ControlServerLoadTest, TenThousandBackToBackRequestsAreAnsweredInOrder)
{
    constexpr int requests = 10000;
    ControlClient client = connected();
    // Each GetCurrentDatetime follows a SetCurrentDatetime of its own, so its
    // reply shows which requests ran before it.
    std::string stream;
    const std::string get = ControlClient::framed(command(API::OpCode::GetCurrentDatetime));
    for (int k = 0; k < requests; ++k) {
        stream += ControlClient::framed(setCurrentDatetime(ControlServerStack::lower + 3600 + k));
        stream += get;
    }
    // Written while the replies are read, so that neither side's buffers stall the other.
    bool written = false;
    std::thread writer([&] {
        written = client.sendRaw(stream);
        if (!written)
            ::shutdown(client.fd(), SHUT_RDWR); // no reply will come: the reading below stops at once
    });
    int inOrder = 0;
    std::string reply;
    for (int k = 0; k < requests; ++k) {
        uint64_t datetime = 0;
        if (!client.readReply(reply) || !readDatetime(reply, datetime) ||
            datetime != ControlServerStack::lower + 3600 + k)
            break;
        ++inOrder;
    }
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(inOrder, requests);
    EXPECT_TRUE(client.quiet(100));
}

TEST_F(ControlServerSmallRepliesTest, ShutDownWaitsForNoClientNorForTheirQueuedRequests)
{
    prepareExtraction(reply);
    // Clients that never read, with requests still queued behind their
    // replies, and one in the middle of a request.
    std::vector<ControlClient> clients;
    for (int k = 0; k < 6; ++k) {
        clients.push_back(connected());
        ASSERT_TRUE(answers(clients.back()));
        for (int r = 0; r < 50; ++r)
            ASSERT_TRUE(clients.back().send(command(API::OpCode::GetExtraction)));
    }
    ControlClient partial = connected();
    ASSERT_TRUE(partial.sendRaw(ControlClient::framed(command(API::OpCode::GetCurrentDatetime)).substr(0, 5)));
    ASSERT_TRUE(SocketTest::eventually([&] { return SocketTest::countStartingWith(log, "Requests of fd ") >= 6; }));

    // Only a guard against a hang: stop must not wait for any of them.
    auto stopped = std::async(std::launch::async, [&] { stack.stop(); });
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // The queued requests were dropped, not run.
    EXPECT_LT(log.count("Extraction built"), 6u * 50u);
    for (auto& client : clients)
        EXPECT_TRUE(client.closedByPeer());
    EXPECT_TRUE(partial.closedByPeer());
    // The listening socket went with the monitor.
    ControlClient refused;
    EXPECT_FALSE(refused.connect(stack.port()));
}

TEST_F(ControlServerLoadTest, ClientThatStopsSendingStillGetsEveryReply)
{
    // Requests, then a half-close straight away: the end of the stream often
    // reaches the monitor before the worker has run anything.
    for (uint64_t round = 0; round < 20; ++round) {
        ControlClient client = connected();
        const uint64_t t = ControlServerStack::lower + 600 + round;
        ASSERT_TRUE(client.sendRaw(ControlClient::framed(setCurrentDatetime(t)) +
                                   ControlClient::framed(command(API::OpCode::GetCurrentDatetime))));
        ASSERT_TRUE(client.shutdownSending());
        std::string reply;
        uint64_t datetime = 0;
        ASSERT_TRUE(client.readReply(reply) && readDatetime(reply, datetime)) << "round " << round;
        EXPECT_EQ(datetime, t);
    }
}

TEST_F(ControlServerLoadTest, ClientThatStopsSendingStillGetsRepliesLargerThanTheSocketTakes)
{
    constexpr uint32_t largeReply = 2u << 20;
    prepareExtraction(largeReply);
    ControlClient client = connected();
    constexpr int requests = 8;
    for (int k = 0; k < requests; ++k)
        ASSERT_TRUE(client.send(command(API::OpCode::GetExtraction)));
    ASSERT_TRUE(client.shutdownSending());
    // 16 MiB: they go out as the client reads, after its input has ended.
    for (int k = 0; k < requests; ++k) {
        std::string reply;
        ASSERT_TRUE(client.readReply(reply)) << "reply " << k;
        EXPECT_GT(reply.size(), largeReply);
    }
    EXPECT_TRUE(client.closedByPeer());
}

TEST_F(ControlServerLoadTest, AMessageTheSystemCannotHoldClosesItsConnectionWithOneErrorLine)
{
    ThreadsPool* workers = &stack.workers;
    Engine* engine = &stack.engine;
    MemoryGiveBack* giveBack = stack.giveBack.get();
    ControlClient refused;
    ASSERT_TRUE(clientOf(
        "REFUSING",
        [workers, engine, giveBack] {
            return new RefusingHandler(workers, engine, ControlProtocolHandler::maxQueuedBytes,
                                       ControlProtocolHandler::maxUnreadReplyBytes, nullptr,
                                       ControlProtocolHandler::maxHeldBytes, giveBack, FaultTest::failingMemory());
        },
        refused));
    const std::string message = ControlClient::framed(setCurrentDatetime(ControlServerStack::lower + 3600, 40000));
    ASSERT_GE(message.size(), RefusingHandler::refused);
    // Those of the server's start (no plug-ins here) aside.
    const size_t before = SocketTest::linesAt(log, "error").size();
    ASSERT_TRUE(refused.sendRaw(message));
    EXPECT_TRUE(refused.closedByPeer());
    const std::vector<std::string> errors = SocketTest::linesAt(log, "error");
    EXPECT_EQ(std::vector<std::string>(errors.begin() + static_cast<std::ptrdiff_t>(before), errors.end()),
              std::vector<std::string>{"Could not hold a message of " + std::to_string(message.size() - 8) +
                                       " bytes: closing the connection"});

    // The others are served, and the message did not run.
    ControlClient other = connected();
    uint64_t current = 0;
    ASSERT_TRUE(readsDatetime(other, current));
    EXPECT_EQ(current, ControlServerStack::lower + 86400);
}

// A client sending without reading, whose connection's memory the system
// refuses from some point on (its map count reached, say): wherever the
// refusal falls, that connection alone is closed with one error line, the
// others are answered, its place comes back for a newcomer, and the server
// stops as it should.
TEST_F(ControlServerLoadTest, AClientWhoseMemoryIsRefusedIsClosedAloneAndItsPlaceComesBack)
{
    // Outlives the server's give-back, which frees what it maps.
    static TestSupport::RefusingChunks chunks;
    // Nobody is closed to make room: only a place given back lets the last
    // newcomer in.
    stack.monitor.setNewcomerGrace(std::chrono::hours(1));
    // Replies of 8 KiB, which wait in chunks of the connection's memory once
    // the socket takes no more.
    prepareExtraction(8u << 10);
    ThreadsPool* workers = &stack.workers;
    Engine* engine = &stack.engine;
    MemoryGiveBack* giveBack = stack.giveBack.get();
    SocketsManager& manager = stack.engine.socketsManager;
    const uint16_t port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(manager.registerProtocol("REFUSED", [workers, engine, giveBack] {
        return new ControlProtocolHandler(workers, engine, ControlProtocolHandler::maxQueuedBytes,
                                          ControlProtocolHandler::maxUnreadReplyBytes, nullptr,
                                          ControlProtocolHandler::maxHeldBytes, giveBack, &chunks);
    }));
    ASSERT_TRUE(manager.createServer("REFUSED", port, "127.0.0.1"));
    ControlClient steady = connected();
    ASSERT_TRUE(answers(steady));

    Upload flooding(port);
    ASSERT_TRUE(flooding.connected());
    ASSERT_TRUE(answers(flooding.client));
    const size_t before = SocketTest::linesAt(log, "error").size();
    chunks.refuse();
    std::string requests;
    for (int k = 0; k < 2000; ++k)
        requests += ControlClient::framed(command(API::OpCode::GetExtraction));
    flooding.sendInBackground(requests);
    EXPECT_TRUE(flooding.client.closedByPeer());
    EXPECT_GT(chunks.refused(), 0u);
    EXPECT_TRUE(answers(steady));
    const std::vector<std::string> errors = SocketTest::linesAt(log, "error");
    const std::vector<std::string> added(errors.begin() + static_cast<std::ptrdiff_t>(before), errors.end());
    ASSERT_EQ(added.size(), 1u) << ::testing::PrintToString(added);
    EXPECT_EQ(added.back().rfind("Could not ", 0), 0u) << added.back();
    EXPECT_NE(added.back().find("closing the connection"), std::string::npos) << added.back();

    // Two places go to the listening sockets, one to steady: the last of
    // seventeen newcomers takes the refused client's.
    std::vector<ControlClient> newcomers(17);
    for (size_t k = 0; k < newcomers.size(); ++k)
        ASSERT_TRUE(newClientAnswered(newcomers[k])) << k;
    stack.stop();
}

TEST_F(ControlServerLoadTest, AnnouncedMessagesLockNobodyOutAndThoseThatStallAreClosed)
{
    SocketTest::RuleClock ruleClock(stack.monitor);
    const RequestBudget& budget = RequestBudget::shared();
    // A header announcing the largest message, and a few of its bytes.
    ControlClient announcing = connected();
    ASSERT_TRUE(announcing.sendRaw(SocketTest::header(ControlProtocolHandler::maxMessageSize) + "abc"));
    ASSERT_TRUE(SocketTest::eventually([&] { return budget.held() > 0; }));
    std::vector<ControlClient> others(9);
    for (auto& client : others) {
        ASSERT_TRUE(client.connect(stack.port()));
        ASSERT_TRUE(answers(client));
    }
    EXPECT_LT(budget.held(), 1u << 20);

    // A byte now and then is no progress: a third of the limit passes before
    // each. The announcing client, silent since, stalls meanwhile.
    ControlClient dripping = connected();
    ASSERT_TRUE(dripping.sendRaw(SocketTest::header(200)));
    for (int k = 0; k < 20 && monitorLog.stalls() < 2; ++k) {
        const size_t reads = monitorLog.reads();
        ASSERT_TRUE(ruleClock.pass(stallLimit / 3));
        if (!dripping.sendRaw("x"))
            break;
        ASSERT_TRUE(SocketTest::eventually([&] { return monitorLog.reads() > reads || monitorLog.stalls() == 2; }));
    }
    EXPECT_EQ(monitorLog.stalls(), 2u);
    EXPECT_TRUE(dripping.closedByPeer());
    EXPECT_TRUE(announcing.closedByPeer());
    EXPECT_TRUE(SocketTest::eventually([&] { return budget.held() == 0; }));

    // A message coming a few kilobytes at a time, two thirds of the limit
    // apart, makes progress.
    ControlClient slow = connected();
    const std::string request = ControlClient::framed(setCurrentDatetime(ControlServerStack::lower + 7200, 20000));
    for (size_t at = 0; at < request.size(); at += 5000) {
        const uint64_t read = monitorLog.bytesRead();
        const std::string part = request.substr(at, 5000);
        ASSERT_TRUE(slow.sendRaw(part));
        ASSERT_TRUE(SocketTest::eventually([&] { return monitorLog.bytesRead() >= read + part.size(); }));
        ASSERT_TRUE(ruleClock.pass(stallLimit * 2 / 3));
    }
    std::string reply;
    uint64_t datetime = 0;
    ASSERT_TRUE(slow.send(command(API::OpCode::GetCurrentDatetime)));
    ASSERT_TRUE(slow.readReply(reply) && readDatetime(reply, datetime));
    EXPECT_EQ(datetime, ControlServerStack::lower + 7200);
    EXPECT_EQ(monitorLog.stalls(), 2u);
    for (auto& client : others)
        EXPECT_TRUE(answers(client));
}

TEST_F(ControlServerLargePlaceTest, AMessageHeldForTheLargePlaceIsNotTakenForStalled)
{
    Upload holder(stack.port());
    Upload waiting(stack.port());
    const uint64_t datetime = ControlServerStack::lower + 3 * 3600;
    ASSERT_NO_FATAL_FAILURE(takeLargePlace(holder));
    ASSERT_NO_FATAL_FAILURE(pushWaiting(waiting, datetime));

    // However long it waits, only the one that sends nothing is closed, by
    // the first rule it breaks; the other goes on once the place is free,
    // and no more time passes from then on.
    ASSERT_TRUE(ruleClock.pass(stallLimit * 10));
    ASSERT_TRUE(SocketTest::eventually([&] { return monitorLog.stalls() > 0; }));
    EXPECT_TRUE(holder.client.closedByPeer());
    ASSERT_NO_FATAL_FAILURE(expectRan(waiting, datetime));
    EXPECT_EQ(monitorLog.stalls(), 1u);
    EXPECT_EQ(monitorLog.tooSlow(), 0u);
}

TEST_F(ControlServerLargePlaceTest, AHolderWhoseBytesCameWhileTheViewerDidNotReadThemIsNotClosedForIt)
{
    // A message of 128 MiB, whose steps of 128 KiB take more than a turn of
    // reads, has the place; another waits for it.
    Upload holder(stack.port());
    ASSERT_NO_FATAL_FAILURE(takeLargePlace(holder, 128u << 20));
    Upload waiting(stack.port());
    ASSERT_NO_FATAL_FAILURE(pushWaiting(waiting, ControlServerStack::lower + 23 * 3600));

    // The monitor is held up in another connection's read for 35 s of its
    // rules' time, while the holder's bytes fill its socket.
    SocketTest::MonitorGate gate;
    ControlClient gated;
    ASSERT_TRUE(gateClient(gate, gated));
    ASSERT_TRUE(gated.sendRaw("x"));
    ASSERT_TRUE(gate.waitEntered());
    ruleClock.move(std::chrono::seconds(35));
    const size_t queued = fillSocket(holder.client.fd());
    ASSERT_GE(queued, 256u << 10) << "the socket takes less than two steps";
    const uint64_t read = monitorLog.bytesRead();
    gate.open();

    // Its bytes were there: it is judged once they are read, and keeps to
    // both rules.
    ASSERT_TRUE(SocketTest::eventually([&] {
        return monitorLog.bytesRead() >= read + queued || monitorLog.tooSlow() + monitorLog.stalls() > 0;
    }));
    ASSERT_TRUE(ruleClock.nextPass());
    EXPECT_EQ(monitorLog.tooSlow() + monitorLog.stalls(), 0u);
}

TEST_F(ControlServerLargePlaceTest, ALargeMessageMustBringItsShareOfBytesInEachStallLimit)
{
    Upload dripping(stack.port());
    Upload waiting(stack.port());
    const uint64_t datetime = ControlServerStack::lower + 5 * 3600;
    // The largest message: its steps are of 1 MiB.
    ASSERT_NO_FATAL_FAILURE(takeLargePlace(dripping, ControlProtocolHandler::maxMessageSize));
    ASSERT_NO_FATAL_FAILURE(pushWaiting(waiting, datetime));

    // 4 KiB after each two thirds of the limit: far less than a 1024th of
    // what it announced.
    const std::string drop(4096, '\0');
    for (int k = 0; k < 10 && monitorLog.stalls() == 0; ++k) {
        const uint64_t read = monitorLog.bytesRead();
        ASSERT_TRUE(ruleClock.pass(stallLimit * 2 / 3));
        if (!dripping.send(drop))
            break;
        ASSERT_TRUE(SocketTest::eventually(
            [&] { return monitorLog.bytesRead() >= read + drop.size() || monitorLog.stalls() == 1; }));
    }
    EXPECT_EQ(monitorLog.stalls(), 1u);
    EXPECT_TRUE(dripping.client.closedByPeer());
    // The large place goes to the message waiting for it.
    ASSERT_NO_FATAL_FAILURE(expectRan(waiting, datetime));

    // A message of 4 MiB bringing a little more than a 1024th of itself (a
    // step, of 4 KiB) in each two thirds of the limit goes on to its end:
    // nobody waits. Each share takes a step, so that the message keeps to
    // the rule whether a pass judges it just before a share or just after.
    Upload steady(stack.port());
    const std::string request = pushed(datetime + 60, 4u << 20);
    const size_t share = request.size() / 1000;
    for (size_t k = 0; k < 5; ++k) {
        const uint64_t read = monitorLog.bytesRead();
        ASSERT_TRUE(steady.send(request.substr(k * share, share)));
        ASSERT_TRUE(SocketTest::eventually([&] { return monitorLog.bytesRead() >= read + share; }));
        ASSERT_TRUE(ruleClock.pass(stallLimit * 2 / 3));
    }
    ASSERT_TRUE(steady.send(request.substr(5 * share)));
    uint64_t current = 0;
    ASSERT_TRUE(readsDatetime(steady.client, current));
    EXPECT_EQ(current, datetime + 60);
    EXPECT_EQ(monitorLog.stalls(), 1u);
    EXPECT_EQ(monitorLog.tooSlow(), 0u);
}

TEST_F(ControlServerLargePlaceTest, MessagesComingAtASoundPaceKeepTheLargePlaceInTurnHoweverLongAndManyWait)
{
    // Messages of 2.5 MiB, whose rest comes at 32 KiB a second, four times
    // the pace: each takes over a minute.
    const uint64_t t = ControlServerStack::lower;
    const std::string first = pushed(t + 3600, longMessage);
    const std::string second = pushed(t + 7200, longMessage);
    const std::string third = pushed(t + 10800, 512u << 10);
    const std::string again = pushed(t + 14400, longMessage);

    // The first has the place; the second waits, and the third, whole, behind it.
    Upload a(stack.port());
    Upload b(stack.port());
    Upload c(stack.port());
    ASSERT_NO_FATAL_FAILURE(takeLargePlace(a, first.substr(0, start)));
    ASSERT_TRUE(b.connected() && b.send(second.substr(0, start)));
    ASSERT_TRUE(SocketTest::eventually([&] { return monitorLog.placesAwaited() == 1; }));
    ASSERT_TRUE(c.connected());
    c.sendInBackground(third + ControlClient::framed(command(API::OpCode::GetCurrentDatetime)));
    ASSERT_TRUE(SocketTest::eventually([&] { return monitorLog.placesAwaited() == 2; }));

    ASSERT_TRUE(keepPace(a, first));
    uint64_t current = 0;
    ASSERT_TRUE(readsDatetime(a.client, current));
    EXPECT_EQ(current, t + 3600);

    // Then the first comes back behind the others while the second takes
    // its minute and more.
    ASSERT_TRUE(a.send(again.substr(0, start)));
    ASSERT_TRUE(SocketTest::eventually([&] { return monitorLog.placesAwaited() == 3; }));
    ASSERT_TRUE(keepPace(b, second));
    std::string reply;
    ASSERT_TRUE(c.sentInBackground());
    ASSERT_TRUE(c.client.readReply(reply) && readDatetime(reply, current));
    EXPECT_EQ(current, t + 10800);
    ASSERT_TRUE(keepPace(a, again));
    ASSERT_TRUE(readsDatetime(a.client, current));
    EXPECT_EQ(current, t + 14400);
    EXPECT_EQ(monitorLog.tooSlow() + monitorLog.stalls(), 0u);
}

TEST_F(ControlServerLargePlaceTest, AMessageBelowThePaceKeepsTheLargePlaceUntilAnotherWaitsAndASpanMoreAtMost)
{
    // The holder's 4 MiB come 4 KiB (a step) in each 20 s: it keeps to the
    // stall rule, far below the pace.
    Upload dripping(stack.port());
    ASSERT_NO_FATAL_FAILURE(takeLargePlace(dripping));

    // Nobody waits: it keeps the place for two minutes.
    EXPECT_EQ(dripUntilTooSlow(dripping, 6), 6);
    EXPECT_EQ(monitorLog.tooSlow() + monitorLog.stalls(), 0u);

    // Another message waits for the place: the holder is closed at the
    // first pass a span after, and the place goes on.
    Upload waiting(stack.port());
    const uint64_t datetime = ControlServerStack::lower + 7 * 3600;
    ASSERT_NO_FATAL_FAILURE(pushWaiting(waiting, datetime));
    EXPECT_EQ(dripUntilTooSlow(dripping, 10), 2);
    ASSERT_EQ(monitorLog.tooSlow(), 1u);
    EXPECT_EQ(linesEndingWith("warn", "its message came at 0 KiB/s, under 8 KiB/s, while another waited for the large place"),
              1u);
    EXPECT_TRUE(dripping.client.closedByPeer());
    ASSERT_NO_FATAL_FAILURE(expectRan(waiting, datetime));
    EXPECT_EQ(monitorLog.stalls(), 0u);
}

TEST_F(ControlServerLargePlaceTest, AWaiterWhoseClientFellSilentTakesItsTurnAndLeavesByTheStallRule)
{
    const uint64_t datetime = ControlServerStack::lower + 17 * 3600;
    const std::string holding = pushed(datetime - 60, longMessage);
    Upload holder(stack.port());
    ASSERT_NO_FATAL_FAILURE(takeLargePlace(holder, holding.substr(0, start)));
    // Half a message, then nothing: its client neither sends nor leaves.
    Upload silent(stack.port());
    ASSERT_TRUE(silent.connected() && silent.send(SocketTest::header(512u << 10) + std::string(start, '\0')));
    ASSERT_TRUE(SocketTest::eventually([&] { return monitorLog.placesAwaited() == 1; }));
    Upload next(stack.port());
    ASSERT_NO_FATAL_FAILURE(pushWaiting(next, datetime));

    // The holder keeps its pace: it is not closed for them.
    ASSERT_TRUE(keepPace(holder, holding));
    // The silent one has the place next, and makes no progress.
    ASSERT_TRUE(SocketTest::eventually([&] { return monitorLog.placesTaken() == 2; }));
    ASSERT_TRUE(ruleClock.pass(stallLimit + std::chrono::seconds(1)));
    ASSERT_TRUE(SocketTest::eventually([&] { return monitorLog.stalls() == 1; }));
    EXPECT_TRUE(silent.client.closedByPeer());
    ASSERT_NO_FATAL_FAILURE(expectRan(next, datetime));
    EXPECT_EQ(monitorLog.tooSlow(), 0u);
}

TEST_F(ControlServerLargePlaceTest, AWaiterWhoseClientLeftBehindAFullSocketTakesItsTurnAndEndsWhenItsEndIsRead)
{
    const uint64_t datetime = ControlServerStack::lower + 19 * 3600;
    const std::string holding = pushed(datetime - 60, longMessage);
    Upload holder(stack.port());
    ASSERT_NO_FATAL_FAILURE(takeLargePlace(holder, holding.substr(0, start)));
    // A message of 32 MiB, far more than the sockets' buffers take while its
    // connection is not read, then its client leaves: its end stays behind
    // what it could not send, out of the viewer's sight.
    Upload leaving(stack.port());
    ASSERT_TRUE(leaving.connected());
    const size_t awaited = monitorLog.placesAwaited();
    leaving.sendInBackground(SocketTest::header(32u << 20) + std::string(32u << 20, '\0'));
    ASSERT_TRUE(SocketTest::eventually([&] { return monitorLog.placesAwaited() > awaited; }));
    ASSERT_TRUE(leaving.client.shutdownSending());
    EXPECT_FALSE(leaving.sentInBackground());
    Upload next(stack.port());
    ASSERT_NO_FATAL_FAILURE(pushWaiting(next, datetime));

    // The holder keeps its pace for over a minute: it is not closed for them.
    ASSERT_TRUE(keepPace(holder, holding));
    const std::string seenGone = "its client stopped sending before its message was whole";
    EXPECT_EQ(linesEndingWith("debug", seenGone), 0u);
    // The one that left has the place next: once read, its end is, and the
    // place goes on.
    EXPECT_TRUE(leaving.client.closedByPeer());
    ASSERT_NO_FATAL_FAILURE(expectRan(next, datetime));
    EXPECT_EQ(monitorLog.tooSlow() + monitorLog.stalls(), 0u);
}

TEST_F(ControlServerLargePlaceTest, AMessageThatNeedsTheLargePlaceOnlyOnceItsRequestsHaveRunTakesItsTurnInLine)
{
    Upload dripping(stack.port());
    ASSERT_NO_FATAL_FAILURE(takeLargePlace(dripping));

    // A request, and a push behind it sent before its reply came: the push
    // waits for its connection's room while the request waits for the main
    // thread, and for the large place only once it has run.
    Upload first(stack.port());
    const uint64_t datetime = ControlServerStack::lower + 11 * 3600;
    stack.holdFrames(true);
    const std::string request = ControlClient::framed(command(API::OpCode::GetCurrentDatetime));
    ASSERT_NO_FATAL_FAILURE(pushWaiting(first, datetime, request));
    EXPECT_EQ(monitorLog.placesAwaited(), 0u);
    stack.holdFrames(false);
    std::string reply;
    uint64_t current = 0;
    ASSERT_TRUE(first.client.readReply(reply) && readDatetime(reply, current));
    EXPECT_NE(current, datetime);
    ASSERT_TRUE(SocketTest::eventually([&] { return monitorLog.placesAwaited() == 1; }));

    // Another comes to wait after it: it has the place after it.
    Upload later(stack.port());
    ASSERT_NO_FATAL_FAILURE(pushWaiting(later, datetime + 60));
    ASSERT_TRUE(SocketTest::eventually([&] { return monitorLog.placesAwaited() == 2; }));
    EXPECT_EQ(dripUntilTooSlow(dripping, 10), 2);
    ASSERT_EQ(monitorLog.tooSlow(), 1u);
    EXPECT_TRUE(dripping.client.closedByPeer());
    ASSERT_TRUE(first.sentInBackground());
    ASSERT_TRUE(later.sentInBackground());
    ASSERT_TRUE(readsDatetime(first.client, current));
    ASSERT_TRUE(readsDatetime(later.client, current));
    // Both have run, in the order they came to wait.
    ControlClient other = connected();
    ASSERT_TRUE(readsDatetime(other, current));
    EXPECT_EQ(current, datetime + 60);
    EXPECT_EQ(monitorLog.stalls(), 0u);
}

TEST_F(ControlServerGiveBackTest, WhatClosedConnectionsHeldGoesBackWhileOthersStay)
{
    // The rules stand still.
    SocketTest::RuleClock ruleClock(stack.monitor);
    const RequestBudget& budget = RequestBudget::shared();
    MemoryGiveBack& giveBack = *stack.giveBack;
    // A client that pushed a whole message of 1.06 MiB stays throughout.
    Upload staying(stack.port());
    ASSERT_TRUE(staying.connected());
    ASSERT_TRUE(staying.client.send(setCurrentDatetime(ControlServerStack::lower + 60, 17u << 16)));
    ASSERT_TRUE(answers(staying.client));
    EXPECT_EQ(giveBack.given(), 0u);

    // Messages cut short: one of 1.25 MiB (of 2) is enough for a give-back,
    // two of 640 KiB (of 768 KiB) are together, and none is given back
    // before their connections close.
    for (const auto& [count, announced, sent] :
         {std::tuple{1, 2u << 20, 5u << 18}, std::tuple{2, 3u << 18, 5u << 17}}) {
        std::vector<std::unique_ptr<Upload>> cut;
        for (int k = 0; k < count; ++k) {
            cut.push_back(std::make_unique<Upload>(stack.port()));
            ASSERT_TRUE(cut.back()->connected());
            ASSERT_TRUE(cut.back()->send(SocketTest::header(announced) + std::string(sent, '\0')));
        }
        // Past half of it, each buffer has grown to the size announced.
        ASSERT_TRUE(SocketTest::eventually([&] { return budget.held() >= count * uint64_t{announced}; }));
        EXPECT_EQ(giveBack.given(), count == 1 ? 0u : 1u);
        cut.clear();
        ASSERT_TRUE(SocketTest::eventually([&] { return giveBack.given() == (count == 1 ? 1u : 2u); })) << count;
    }
    EXPECT_TRUE(answers(staying.client));
    EXPECT_EQ(giveBack.given(), 2u);
}

TEST_F(ControlServerLoadTest, AnUploadInProgressKeepsItsPlaceWhenANewcomerComes)
{
    // The rules stand still.
    SocketTest::RuleClock ruleClock(stack.monitor);
    // Any quiet time would do for a connection with nothing pending.
    stack.monitor.setNewcomerGrace(std::chrono::milliseconds(0));
    // The first to come sends half a message and pauses: the quietest.
    Upload upload(stack.port());
    ASSERT_TRUE(upload.connected());
    const uint64_t datetime = ControlServerStack::lower + 9 * 3600;
    const std::string message = ControlClient::framed(setCurrentDatetime(datetime, 1u << 20));
    const std::string half = message.substr(0, message.size() / 2);
    ASSERT_TRUE(upload.send(half));
    // All of it read before anyone else speaks.
    ASSERT_TRUE(SocketTest::eventually([&] { return monitorLog.bytesRead() == half.size(); }));
    std::vector<ControlClient> clients;
    for (int k = 0; k < 18; ++k) {
        clients.push_back(connected());
        ASSERT_TRUE(answers(clients.back())) << "client " << k;
    }

    // The newcomer takes the place of the quietest with nothing pending.
    ControlClient late = connected();
    ASSERT_TRUE(answers(late));
    EXPECT_EQ(SocketTest::countStartingWith(log, "Connection "), 1u);
    EXPECT_TRUE(clients.front().closedByPeer());
    ASSERT_TRUE(upload.send(message.substr(message.size() / 2)));
    uint64_t current = 0;
    ASSERT_TRUE(readsDatetime(upload.client, current));
    EXPECT_EQ(current, datetime);
}

// A client whose bytes wait in its socket has spoken, however long the
// monitor takes to read them: here the newcomers' connections come before
// them in the monitor's next pass, after a pass it was held up in.
TEST_F(ControlServerLoadTest, AClientWhoseRequestsWaitUnreadIsNeverQuietForANewcomer)
{
    // Any quiet time makes a connection with nothing pending give way.
    stack.monitor.setNewcomerGrace(std::chrono::milliseconds(0));
    const int listening = SocketTest::lastServerFd(log);
    std::vector<ControlClient> clients;
    for (int k = 0; k < 17; ++k) {
        clients.push_back(connected());
        ASSERT_TRUE(answers(clients.back())) << "client " << k;
    }
    // The first two to speak are the quietest: one asks again, one asks and
    // stops sending.
    ControlClient& asking = clients[0];
    ControlClient& stopping = clients[1];

    // The monitor is held up in the last place's read.
    SocketTest::MonitorGate gate;
    ControlClient gated;
    ASSERT_TRUE(gateClient(gate, gated));
    ASSERT_TRUE(gated.sendRaw("x"));
    ASSERT_TRUE(gate.waitEntered());
    ControlClient late[2];
    for (ControlClient& newcomer : late)
        ASSERT_TRUE(newcomer.connect(stack.port()));
    ASSERT_TRUE(SocketTest::reports(listening, POLLIN));
    ASSERT_TRUE(asking.send(command(API::OpCode::GetCurrentDatetime)));
    ASSERT_TRUE(stopping.send(command(API::OpCode::GetCurrentDatetime)));
    ASSERT_TRUE(stopping.shutdownSending());
    ASSERT_TRUE(SocketTest::delivered(asking.fd()));
    ASSERT_TRUE(SocketTest::delivered(stopping.fd()));
    gate.open();

    // Each keeps its place and gets its reply; the next quietest give way.
    std::string reply;
    uint64_t datetime = 0;
    EXPECT_TRUE(asking.readReply(reply) && readDatetime(reply, datetime));
    EXPECT_TRUE(stopping.readReply(reply) && readDatetime(reply, datetime));
    EXPECT_TRUE(stopping.closedByPeer());
    for (ControlClient& newcomer : late)
        EXPECT_TRUE(answers(newcomer));
    EXPECT_EQ(linesEndingWith("warn", "closed to make room for a new client"), 2u);
    EXPECT_TRUE(clients[2].closedByPeer());
    EXPECT_TRUE(clients[3].closedByPeer());
    EXPECT_TRUE(answers(asking));
    for (size_t k = 4; k < clients.size(); ++k)
        EXPECT_TRUE(answers(clients[k])) << "client " << k;
}

TEST_F(ControlServerLargePlaceTest, AMessageWaitingForTheLargePlaceIsNeverCutOffForANewcomer)
{
    const uint64_t datetime = ControlServerStack::lower + 29 * 3600;
    const std::string holding = pushed(datetime - 60, longMessage);
    Upload holder(stack.port());
    ASSERT_NO_FATAL_FAILURE(takeLargePlace(holder, holding.substr(0, start)));
    Upload waiting(stack.port());
    ASSERT_NO_FATAL_FAILURE(pushWaiting(waiting, datetime));
    // The holder goes on: the waiter, not read since, is the quietest.
    const uint64_t read = monitorLog.bytesRead();
    ASSERT_TRUE(holder.send(holding.substr(start, 4096)));
    ASSERT_TRUE(SocketTest::eventually([&] { return monitorLog.bytesRead() >= read + 4096; }));
    std::vector<ControlClient> others;
    for (int k = 0; k < 17; ++k) {
        others.push_back(connected());
        ASSERT_TRUE(answers(others.back())) << "client " << k;
    }

    // Any quiet time makes any connection idle; the grace lets none go.
    stack.monitor.setNewcomerGrace(std::chrono::hours(1));
    stack.monitor.setIdleLimit(std::chrono::milliseconds(0));
    ControlClient late = connected();
    ASSERT_TRUE(answers(late));
    EXPECT_EQ(linesEndingWith("warn", "closed to make room for a new client"), 1u);
    EXPECT_TRUE(others.front().closedByPeer()) << "the quietest with nothing pending gives way";
    // The holder sends the rest of its message; the waiter's runs after it.
    ASSERT_TRUE(holder.send(holding.substr(start + 4096)));
    ASSERT_NO_FATAL_FAILURE(expectRan(waiting, datetime));
}

TEST_F(ControlServerSmallHoldTest, AReplyLargerThanItsConnectionMayHoldIsKeptWholeAndTheNextWaitsForTheClient)
{
    constexpr uint32_t largeReply = 2u << 20;
    prepareExtraction(largeReply);
    ControlClient client = connected();
    constexpr int requests = 8;
    for (int k = 0; k < requests; ++k)
        ASSERT_TRUE(client.send(command(API::OpCode::GetExtraction)));
    // The socket takes what it can; then a reply waits whole, and the
    // requests after it wait for the client.
    ASSERT_TRUE(SocketTest::eventually([&] { return SocketTest::countStartingWith(log, "Requests of fd ") == 1; }));
    const size_t built = log.count("Extraction built");
    const uint64_t frames = stack.frames;
    ASSERT_TRUE(SocketTest::eventually([&] { return stack.frames >= frames + 10; }));
    EXPECT_EQ(log.count("Extraction built"), built);
    EXPECT_LT(built, static_cast<size_t>(requests));

    for (int k = 0; k < requests; ++k) {
        std::string reply;
        ASSERT_TRUE(client.readReply(reply)) << "reply " << k;
        EXPECT_GT(reply.size(), largeReply);
    }
    EXPECT_EQ(log.count("Extraction built"), static_cast<size_t>(requests));
    EXPECT_FALSE(log.contains("Failed to send data"));
}

TEST_F(ControlServerTinyHoldTest, AMessageWhoseClientStoppedShortOfItsEndKeepsNoOneWaitingForTheLargePlace)
{
    // The large place taken by a message of 1 MiB, 8 KiB of it sent, then a
    // step of it (4 KiB) in each 20 s: below the pace.
    Upload holding(stack.port());
    ASSERT_NO_FATAL_FAILURE(takeLargePlace(holding, SocketTest::header(1u << 20) + std::string(8u << 10, '\0')));
    auto waits = [&](const std::string& message) {
        return SocketTest::countStartingWith(log, "Message of " + std::to_string(message.size() - 8) + " bytes waits");
    };

    // Half a message that needs the place, and the client stops sending:
    // the connection goes at once, and the holder keeps the place as if
    // nobody had come.
    Upload gone(stack.port());
    ASSERT_TRUE(gone.connected());
    const std::string cut = ControlClient::framed(setCurrentDatetime(ControlServerStack::lower + 3600, 24u << 10));
    ASSERT_TRUE(gone.send(cut.substr(0, cut.size() / 2)));
    ASSERT_TRUE(gone.client.shutdownSending());
    EXPECT_TRUE(gone.client.closedByPeer());
    EXPECT_EQ(waits(cut), 1u);
    EXPECT_EQ(dripUntilTooSlow(holding, 5), 5);
    EXPECT_EQ(monitorLog.tooSlow(), 0u);

    // A client whose whole message waits in the socket when it stops still
    // counts: the holder is closed a span after, and the message runs and
    // is answered.
    Upload done(stack.port());
    ASSERT_TRUE(done.connected());
    const uint64_t datetime = ControlServerStack::lower + 13 * 3600;
    const std::string whole = ControlClient::framed(setCurrentDatetime(datetime, 20u << 10));
    const size_t awaited = monitorLog.placesAwaited();
    ASSERT_TRUE(done.send(whole + ControlClient::framed(command(API::OpCode::GetCurrentDatetime))));
    ASSERT_TRUE(done.client.shutdownSending());
    ASSERT_TRUE(SocketTest::eventually([&] { return waits(whole) == 1 && monitorLog.placesAwaited() > awaited; }));
    EXPECT_EQ(dripUntilTooSlow(holding, 10), 2);
    ASSERT_EQ(monitorLog.tooSlow(), 1u);
    EXPECT_TRUE(holding.client.closedByPeer());
    std::string reply;
    uint64_t current = 0;
    ASSERT_TRUE(done.client.readReply(reply) && readDatetime(reply, current));
    EXPECT_EQ(current, datetime);
    EXPECT_EQ(monitorLog.stalls(), 0u);
}
