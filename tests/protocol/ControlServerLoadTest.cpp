#include "ControlClient.h"
#include "ControlServerStack.h"

#include "protocol/MemoryGiveBack.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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

// The time the monitor measures its stall and hand-over limits in, moved on
// by the tests alone.
std::atomic<int64_t> stallTime{0};

SocketsMonitorImpl::Clock::time_point stallClock()
{
    return SocketsMonitorImpl::Clock::time_point(std::chrono::nanoseconds(stallTime.load()));
}

void passStallTime(std::chrono::milliseconds time)
{
    stallTime += std::chrono::nanoseconds(time).count();
}

constexpr auto stallLimit = SocketsMonitorImpl::stallLimit;
constexpr auto handOverLimit = SocketsMonitorImpl::handOverLimit;

using SocketTest::kHeavyDeadline;

size_t warnings(const TestSupport::LogCapture& log, const std::string& part)
{
    const auto lines = log.lines();
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
        return line.message.find(part) != std::string::npos && line.level == "warn";
    }));
}

size_t stallsLogged(const TestSupport::LogCapture& log)
{
    return warnings(log, "its message made no progress");
}

size_t handOversLogged(const TestSupport::LogCapture& log)
{
    return warnings(log, "kept another waiting for the large place");
}

size_t readsLogged(const TestSupport::LogCapture& log)
{
    return SocketTest::countStartingWith(log, "Read data from fd ");
}

// The bytes the monitor has read, as its lines tell, followed line by line.
class BytesRead {
public:
    explicit BytesRead(const TestSupport::LogCapture& log) : _log(log) {}
    uint64_t operator()()
    {
        const std::string prefix = "Read data from fd ";
        for (const auto& line : _log.linesFrom(_seen)) {
            ++_seen;
            if (line.message.compare(0, prefix.size(), prefix) != 0)
                continue;
            // "Read data from fd F: ROOM N => ..."
            std::istringstream fields(line.message.substr(line.message.find(':') + 1));
            uint64_t room = 0;
            uint64_t n = 0;
            fields >> room >> n;
            _bytes += n;
        }
        return _bytes;
    }

private:
    const TestSupport::LogCapture& _log;
    size_t _seen = 0;
    uint64_t _bytes = 0;
};

// The monitor's limits run on the test's time while it lives; its own clock
// comes back however the test ends.
class StallTime {
public:
    explicit StallTime(SocketsMonitorImpl& monitor) : _monitor(monitor) { monitor.setStallClock(&stallClock); }
    ~StallTime() { _monitor.setStallClock(&SocketsMonitorImpl::Clock::now); }
    StallTime(const StallTime&) = delete;
    StallTime& operator=(const StallTime&) = delete;

private:
    SocketsMonitorImpl& _monitor;
};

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

    // An extraction of 4 MB: every GetExtraction reply is that large, and a
    // few fill any socket's buffers.
    void prepareLargeExtraction()
    {
        ExtractionBucket& bucket = stack.engine.extractions[RenderableId(true, 1, 12, 1, 7, 3)];
        bucket.image.allocate(1024, 1024, 1, 4, nullptr);
        bucket.image.dataType = Image::Float32;
        bucket.image.filled = true;
    }
    static constexpr size_t largeReply = 4u << 20;

    // The large place taken by holder's message, which announces the largest
    // size and brings 33 MiB, past its connection's 32 MiB; once the server
    // has read them all.
    void takeLargePlace(Upload& holder, BytesRead& bytesRead)
    {
        ASSERT_TRUE(holder.connected());
        const std::string start =
            SocketTest::header(ControlProtocolHandler::maxMessageSize) + std::string(33u << 20, '\0');
        ASSERT_TRUE(holder.send(start));
        ASSERT_TRUE(SocketTest::eventually([&] { return bytesRead() >= start.size(); }, kHeavyDeadline));
    }

    // A message of 40 MiB setting datetime, after what comes before it,
    // sent in the background on a full socket; once it waits at 16 MiB.
    void pushWaiting(Upload& waiting, uint64_t datetime, const std::string& before = {})
    {
        ASSERT_TRUE(waiting.connected());
        const std::string message = ControlClient::framed(setCurrentDatetime(datetime, 40u << 20));
        const std::string waits = "Message of " + std::to_string(message.size() - 8) + " bytes waits for ";
        waiting.sendInBackground(before + message);
        ASSERT_TRUE(SocketTest::eventually([&] { return SocketTest::countStartingWith(log, waits) == 1; },
                                           kHeavyDeadline));
        EXPECT_EQ(SocketTest::countStartingWith(log, "Message of "), 1u);
    }

    // The large place taken by holder; then waiting's message waits for it.
    // The monitor has seen the holder's last step by then: the waiting
    // message's 16 MiB took it many passes.
    void contestLargePlace(Upload& holder, Upload& waiting, uint64_t datetime)
    {
        BytesRead bytesRead(log);
        ASSERT_NO_FATAL_FAILURE(takeLargePlace(holder, bytesRead));
        ASSERT_NO_FATAL_FAILURE(pushWaiting(waiting, datetime));
    }

    // size bytes more of the message holding the large place (by default
    // 1 MiB, the 1024th of the largest size), read whole, then two thirds of
    // the stall limit pass; false once it is closed for keeping another
    // waiting. No other connection may be read meanwhile.
    bool drip(Upload& dripping, BytesRead& bytesRead, size_t size = 1u << 20)
    {
        const std::string drop(size, '\0');
        const uint64_t read = bytesRead();
        passStallTime(stallLimit * 2 / 3);
        return dripping.send(drop) && SocketTest::eventually([&] {
                   return bytesRead() >= read + drop.size() || handOversLogged(log) > 0;
               });
    }

    // Installed before the server's threads start, and gone after them.
    LogCapture log;
    ControlServerStack stack;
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

    ControlClient twentieth = connected();
    EXPECT_TRUE(twentieth.closedByPeer());
    EXPECT_TRUE(log.contains("No buffer available in the pool!", "error"));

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

TEST_F(ControlServerLoadTest, ClientsThatDoNotReadHoldUpNoOneAndLoseNoReply)
{
    prepareLargeExtraction();
    // More of them than there are workers, each asking for 64 MB of replies.
    constexpr int stalled = 4;
    constexpr int requests = 16;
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
            std::string reply;
            ASSERT_TRUE(client.readReply(reply)) << "reply " << k;
            EXPECT_GT(reply.size(), largeReply);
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
    std::thread writer([&] { written = client.sendRaw(stream); });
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

TEST_F(ControlServerLoadTest, ShutDownWaitsForNoClientNorForTheirQueuedRequests)
{
    prepareLargeExtraction();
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
    prepareLargeExtraction();
    ControlClient client = connected();
    constexpr int requests = 8;
    for (int k = 0; k < requests; ++k)
        ASSERT_TRUE(client.send(command(API::OpCode::GetExtraction)));
    ASSERT_TRUE(client.shutdownSending());
    // 32 MB: they go out as the client reads, after its input has ended.
    for (int k = 0; k < requests; ++k) {
        std::string reply;
        ASSERT_TRUE(client.readReply(reply)) << "reply " << k;
        EXPECT_GT(reply.size(), largeReply);
    }
    EXPECT_TRUE(client.closedByPeer());
}

TEST_F(ControlServerLoadTest, AnnouncedMessagesLockNobodyOutAndThoseThatStallAreClosed)
{
    stack.monitor.setStallClock(&stallClock);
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
    for (int k = 0; k < 20 && stallsLogged(log) < 2; ++k) {
        const size_t reads = readsLogged(log);
        passStallTime(stallLimit / 3);
        if (!dripping.sendRaw("x"))
            break;
        ASSERT_TRUE(SocketTest::eventually([&] { return readsLogged(log) > reads || stallsLogged(log) == 2; }));
    }
    EXPECT_EQ(stallsLogged(log), 2u);
    EXPECT_TRUE(dripping.closedByPeer());
    EXPECT_TRUE(announcing.closedByPeer());
    EXPECT_TRUE(SocketTest::eventually([&] { return budget.held() == 0; }));

    // A message coming a few kilobytes at a time, two thirds of the limit
    // apart, makes progress.
    ControlClient slow = connected();
    const std::string request = ControlClient::framed(setCurrentDatetime(ControlServerStack::lower + 7200, 20000));
    for (size_t at = 0; at < request.size(); at += 5000) {
        const size_t reads = readsLogged(log);
        ASSERT_TRUE(slow.sendRaw(request.substr(at, 5000)));
        ASSERT_TRUE(SocketTest::eventually([&] { return readsLogged(log) > reads; }));
        passStallTime(stallLimit * 2 / 3);
    }
    std::string reply;
    uint64_t datetime = 0;
    ASSERT_TRUE(slow.send(command(API::OpCode::GetCurrentDatetime)));
    ASSERT_TRUE(slow.readReply(reply) && readDatetime(reply, datetime));
    EXPECT_EQ(datetime, ControlServerStack::lower + 7200);
    EXPECT_EQ(stallsLogged(log), 2u);
    for (auto& client : others)
        EXPECT_TRUE(answers(client));
}

TEST_F(ControlServerLoadTest, AMessageHeldForTheLargePlaceIsNotTakenForStalled)
{
    StallTime time(stack.monitor);
    Upload holder(stack.port());
    Upload waiting(stack.port());
    const uint64_t datetime = ControlServerStack::lower + 3 * 3600;
    ASSERT_NO_FATAL_FAILURE(contestLargePlace(holder, waiting, datetime));

    // However long it waits, only the one that sends nothing is closed, by
    // the first rule it breaks; the other goes on once the place is free,
    // and no more time passes from then on.
    passStallTime(stallLimit * 10);
    stack.monitor.trigger();
    ASSERT_TRUE(SocketTest::eventually([&] { return stallsLogged(log) > 0; }));
    EXPECT_TRUE(holder.client.closedByPeer());
    EXPECT_TRUE(waiting.sentInBackground());
    uint64_t current = 0;
    ASSERT_TRUE(readsDatetime(waiting.client, current));
    EXPECT_EQ(current, datetime);
    EXPECT_EQ(stallsLogged(log), 1u);
    EXPECT_EQ(handOversLogged(log), 0u);
}

TEST_F(ControlServerLoadTest, ALargeMessageMustBringItsShareOfBytesInEachStallLimit)
{
    StallTime time(stack.monitor);
    Upload dripping(stack.port());
    Upload waiting(stack.port());
    const uint64_t datetime = ControlServerStack::lower + 5 * 3600;
    ASSERT_NO_FATAL_FAILURE(contestLargePlace(dripping, waiting, datetime));

    // 4 KiB before each two thirds of the limit: far less than a 1024th of
    // what it announced.
    for (int k = 0; k < 10 && stallsLogged(log) == 0; ++k) {
        const size_t reads = readsLogged(log);
        passStallTime(stallLimit * 2 / 3);
        if (!dripping.send(std::string(4096, '\0')))
            break;
        ASSERT_TRUE(SocketTest::eventually([&] { return readsLogged(log) > reads || stallsLogged(log) == 1; }));
    }
    EXPECT_EQ(stallsLogged(log), 1u);
    EXPECT_TRUE(dripping.client.closedByPeer());
    // The large place goes to the message waiting for it.
    ASSERT_TRUE(waiting.sentInBackground());
    uint64_t current = 0;
    ASSERT_TRUE(readsDatetime(waiting.client, current));
    EXPECT_EQ(current, datetime);

    // A message of 8 MiB bringing a little more than a 1024th of itself in
    // each two thirds of the limit goes on to its end.
    Upload steady(stack.port());
    const std::string request = ControlClient::framed(setCurrentDatetime(datetime + 60, 8u << 20));
    const size_t share = request.size() / 1000;
    for (size_t k = 0; k < 5; ++k) {
        const size_t reads = readsLogged(log);
        ASSERT_TRUE(steady.send(request.substr(k * share, share)));
        ASSERT_TRUE(SocketTest::eventually([&] { return readsLogged(log) > reads; }));
        passStallTime(stallLimit * 2 / 3);
    }
    ASSERT_TRUE(steady.send(request.substr(5 * share)));
    ASSERT_TRUE(readsDatetime(steady.client, current));
    EXPECT_EQ(current, datetime + 60);
    EXPECT_EQ(stallsLogged(log), 1u);
    EXPECT_EQ(handOversLogged(log), 0u);
}

TEST_F(ControlServerLoadTest, TheLargePlaceIsHeldAsLongAsNeededButKeepsAnotherWaitingAMinuteAtMost)
{
    StallTime time(stack.monitor);
    // The largest message, 33 MiB of it, then 1 MiB (its 1024th) in each two
    // thirds of the stall limit, each read whole before the time moves on:
    // it keeps to that rule.
    Upload dripping(stack.port());
    BytesRead bytesRead(log);
    ASSERT_NO_FATAL_FAILURE(takeLargePlace(dripping, bytesRead));

    // Nobody waits: it keeps the place for twice the hand-over limit.
    const RequestBudget& budget = RequestBudget::shared();
    for (int k = 0; k < 6; ++k)
        ASSERT_TRUE(drip(dripping, bytesRead)) << k;
    EXPECT_FALSE(budget.largeFree());
    EXPECT_EQ(handOversLogged(log) + stallsLogged(log), 0u);

    // Another message waits for the place: the drip goes on for the
    // hand-over limit, and is closed past it.
    Upload waiting(stack.port());
    const uint64_t datetime = ControlServerStack::lower + 7 * 3600;
    ASSERT_NO_FATAL_FAILURE(pushWaiting(waiting, datetime));
    int drips = 0;
    while (drips < 10 && handOversLogged(log) == 0 && drip(dripping, bytesRead))
        ++drips;
    ASSERT_EQ(handOversLogged(log), 1u);
    EXPECT_GE(drips * (stallLimit * 2 / 3), handOverLimit);
    EXPECT_TRUE(dripping.client.closedByPeer());
    ASSERT_TRUE(waiting.sentInBackground());
    uint64_t current = 0;
    ASSERT_TRUE(readsDatetime(waiting.client, current));
    EXPECT_EQ(current, datetime);
    EXPECT_EQ(stallsLogged(log), 0u);
}

TEST_F(ControlServerLoadTest, AMessageThatNeedsTheLargePlaceOnlyOnceItsRequestsHaveRunIsHandedItToo)
{
    StallTime time(stack.monitor);
    Upload dripping(stack.port());
    BytesRead bytesRead(log);
    ASSERT_NO_FATAL_FAILURE(takeLargePlace(dripping, bytesRead));

    // A request, and a push behind it sent before its reply came: at 16 MiB
    // the push waits for its connection's room while the request waits for
    // the main thread, and for the large place only once it has run.
    Upload waiting(stack.port());
    const uint64_t datetime = ControlServerStack::lower + 11 * 3600;
    stack.holdFrames(true);
    const std::string request = ControlClient::framed(command(API::OpCode::GetCurrentDatetime));
    ASSERT_NO_FATAL_FAILURE(pushWaiting(waiting, datetime, request));
    stack.holdFrames(false);
    std::string reply;
    uint64_t current = 0;
    ASSERT_TRUE(waiting.client.readReply(reply) && readDatetime(reply, current));
    EXPECT_NE(current, datetime);

    // It keeps the drip to the hand-over limit all the same.
    int drips = 0;
    while (drips < 10 && handOversLogged(log) == 0 && drip(dripping, bytesRead))
        ++drips;
    ASSERT_EQ(handOversLogged(log), 1u);
    EXPECT_TRUE(dripping.client.closedByPeer());
    ASSERT_TRUE(waiting.sentInBackground());
    ASSERT_TRUE(readsDatetime(waiting.client, current));
    EXPECT_EQ(current, datetime);
    EXPECT_EQ(stallsLogged(log), 0u);
}

TEST_F(ControlServerLoadTest, WhatClosedConnectionsHeldGoesBackWhileOthersStay)
{
    StallTime time(stack.monitor);
    const RequestBudget& budget = RequestBudget::shared();
    MemoryGiveBack& giveBack = MemoryGiveBack::shared();
    // A client that pushed a whole 17 MiB message stays throughout.
    Upload staying(stack.port());
    ASSERT_TRUE(staying.connected());
    ASSERT_TRUE(staying.client.send(setCurrentDatetime(ControlServerStack::lower + 60, 17u << 20)));
    ASSERT_TRUE(answers(staying.client));
    const uint64_t given = giveBack.given();

    // Messages cut short: one of 20 MiB (of 31) is enough for a give-back,
    // two of 10 MiB (of 12) are together, and none is given back before
    // their connections close.
    for (const auto& [count, announced, sent] :
         {std::tuple{1, 31u << 20, 20u << 20}, std::tuple{2, 12u << 20, 10u << 20}}) {
        std::vector<std::unique_ptr<Upload>> cut;
        for (int k = 0; k < count; ++k) {
            cut.push_back(std::make_unique<Upload>(stack.port()));
            ASSERT_TRUE(cut.back()->connected());
            ASSERT_TRUE(cut.back()->send(SocketTest::header(announced) + std::string(sent, '\0')));
        }
        // Past 16 MiB, or 8, each buffer has grown to the size announced.
        ASSERT_TRUE(SocketTest::eventually([&] { return budget.held() >= count * uint64_t{announced}; },
                                           kHeavyDeadline));
        EXPECT_EQ(giveBack.given(), given + (count == 1 ? 0 : 1));
        cut.clear();
        ASSERT_TRUE(SocketTest::eventually([&] { return giveBack.given() == given + (count == 1 ? 1 : 2); }))
            << count;
    }
    EXPECT_TRUE(answers(staying.client));
    EXPECT_EQ(giveBack.given(), given + 2);
}

TEST_F(ControlServerLoadTest, AnUploadInProgressKeepsItsPlaceWhenANewcomerComes)
{
    StallTime time(stack.monitor);
    // Any quiet time would do for a connection with nothing pending.
    stack.monitor.setNewcomerGrace(std::chrono::milliseconds(0));
    // The first to come sends half a message and pauses: the quietest.
    Upload upload(stack.port());
    ASSERT_TRUE(upload.connected());
    const uint64_t datetime = ControlServerStack::lower + 9 * 3600;
    const std::string message = ControlClient::framed(setCurrentDatetime(datetime, 1u << 20));
    ASSERT_TRUE(upload.send(message.substr(0, message.size() / 2)));
    ASSERT_TRUE(SocketTest::eventually([&] { return RequestBudget::shared().held() > 0; }));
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

namespace {

// The same server, where each connection may hold 1 MiB.
class ControlServerSmallHoldTest : public ControlServerLoadTest {
protected:
    void SetUp() override
    {
        stack.holdLimit = 1u << 20;
        ControlServerLoadTest::SetUp();
    }
};

} // namespace

TEST_F(ControlServerSmallHoldTest, AReplyLargerThanItsConnectionMayHoldIsKeptWholeAndTheNextWaitsForTheClient)
{
    prepareLargeExtraction();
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

namespace {

// The same server, where each connection may hold 16 KiB: a message of a few
// dozen kilobytes needs the large place, and fits whole in the socket's
// buffers while its connection is not read.
class ControlServerTinyHoldTest : public ControlServerLoadTest {
protected:
    void SetUp() override
    {
        stack.holdLimit = 16u << 10;
        ControlServerLoadTest::SetUp();
    }
};

} // namespace

TEST_F(ControlServerTinyHoldTest, AMessageWhoseClientStoppedShortOfItsEndKeepsNoOneWaitingForTheLargePlace)
{
    StallTime time(stack.monitor);
    const RequestBudget& budget = RequestBudget::shared();
    // The large place taken by a message of 1 MiB, 8 KiB of it sent, then a
    // step of it (4 KiB) in each two thirds of the stall limit.
    Upload holding(stack.port());
    ASSERT_TRUE(holding.connected());
    BytesRead bytesRead(log);
    const std::string start = SocketTest::header(1u << 20) + std::string(8u << 10, '\0');
    ASSERT_TRUE(holding.send(start));
    ASSERT_TRUE(SocketTest::eventually([&] { return bytesRead() >= start.size(); }));
    EXPECT_FALSE(budget.largeFree());
    auto waits = [&](const std::string& message) {
        return SocketTest::countStartingWith(log, "Message of " + std::to_string(message.size() - 8) + " bytes waits");
    };

    // Half a message that needs the place, and the client stops sending:
    // the connection goes at once, and the holder keeps the place past the
    // hand-over limit.
    Upload gone(stack.port());
    ASSERT_TRUE(gone.connected());
    const std::string cut = ControlClient::framed(setCurrentDatetime(ControlServerStack::lower + 3600, 24u << 10));
    ASSERT_TRUE(gone.send(cut.substr(0, cut.size() / 2)));
    ASSERT_TRUE(gone.client.shutdownSending());
    EXPECT_TRUE(gone.client.closedByPeer());
    EXPECT_EQ(waits(cut), 1u);
    for (int k = 0; k < 5; ++k)
        ASSERT_TRUE(drip(holding, bytesRead, 4096)) << k;
    EXPECT_EQ(handOversLogged(log), 0u);
    EXPECT_FALSE(budget.largeFree());

    // A client whose whole message waits in the socket when it stops still
    // counts: the holder is closed past the limit, and the message runs and
    // is answered.
    Upload done(stack.port());
    ASSERT_TRUE(done.connected());
    const uint64_t datetime = ControlServerStack::lower + 13 * 3600;
    const std::string whole = ControlClient::framed(setCurrentDatetime(datetime, 20u << 10));
    ASSERT_TRUE(done.send(whole + ControlClient::framed(command(API::OpCode::GetCurrentDatetime))));
    ASSERT_TRUE(done.client.shutdownSending());
    ASSERT_TRUE(SocketTest::eventually([&] { return waits(whole) == 1; }));
    int drips = 0;
    while (drips < 10 && handOversLogged(log) == 0 && drip(holding, bytesRead, 4096))
        ++drips;
    ASSERT_EQ(handOversLogged(log), 1u);
    EXPECT_TRUE(holding.client.closedByPeer());
    std::string reply;
    uint64_t current = 0;
    ASSERT_TRUE(done.client.readReply(reply) && readDatetime(reply, current));
    EXPECT_EQ(current, datetime);
    EXPECT_EQ(stallsLogged(log), 0u);
}
