#include "ControlClient.h"
#include "ControlServerStack.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;
using FramingTest::command;
using FramingTest::setCurrentDatetime;

namespace {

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

    // A new connection is answered once the monitor has a slot for it;
    // tried again until the deadline.
    bool newClientAnswered(ControlClient& client)
    {
        return SocketTest::eventually([&] { return client.connect(stack.port()) && answers(client); });
    }

    // Records the log from here on; it outlives the server's threads.
    LogCapture& capture()
    {
        _log = std::make_unique<LogCapture>();
        return *_log;
    }

private:
    std::unique_ptr<LogCapture> _log;

protected:
    ControlServerStack stack;
};

} // namespace

TEST_F(ControlServerLoadTest, NineteenClientsAreServedTheTwentiethOnlyOnceOneLeaves)
{
    LogCapture& log = capture();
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

TEST_F(ControlServerLoadTest, ClientsThatNeverReadDoNotHoldUpTheOthers)
{
    using namespace std::chrono_literals;
    LogCapture& log = capture();
    stack.monitor.setSendTimeout(200ms);
    // Replies of 4 MB: a few fill any socket buffer.
    ExtractionBucket& bucket = stack.engine.extractions[RenderableId(true, 1, 12, 1, 7, 3)];
    bucket.image.allocate(1024, 1024, 1, 4, nullptr);
    bucket.image.dataType = Image::Float32;
    bucket.image.filled = true;

    // Two of them: with both workers sending to a stalled client, nobody
    // else would be answered until they give up.
    ControlClient other = connected();
    std::vector<ControlClient> stalled;
    for (int s = 0; s < 2; ++s) {
        stalled.push_back(connected());
        for (int k = 0; k < 16; ++k)
            ASSERT_TRUE(stalled.back().send(command(API::OpCode::GetExtraction)));
    }
    auto started = std::chrono::steady_clock::now();
    for (int k = 0; k < 10; ++k)
        ASSERT_TRUE(answers(other)) << "round trip " << k;
    // One send time-out each at most, not one per queued reply.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    // A reply cut short leaves the client unable to read on: it is let go
    // (reading before the server gave up would let the sends go through).
    EXPECT_TRUE(SocketTest::eventually([&] { return log.count("Failed to send data") >= 2; }));
    for (auto& client : stalled)
        EXPECT_TRUE(client.closedByPeer());
    EXPECT_TRUE(answers(other));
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

TEST_F(ControlServerLoadTest, ShutDownWithClientsConnectedAndRequestsInFlightEndsPromptly)
{
    std::vector<ControlClient> clients;
    for (int k = 0; k < 6; ++k) {
        clients.push_back(connected());
        ASSERT_TRUE(answers(clients.back()));
        for (int r = 0; r < 50; ++r)
            ASSERT_TRUE(clients.back().send(command(API::OpCode::ListTimespans)));
    }
    ControlClient partial = connected();
    ASSERT_TRUE(partial.sendRaw(ControlClient::framed(command(API::OpCode::GetCurrentDatetime)).substr(0, 5)));

    auto started = std::chrono::steady_clock::now();
    stack.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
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
