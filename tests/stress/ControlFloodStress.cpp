// Flooders that never read, closed (by themselves or by the viewer) and
// replaced over and over while an ordinary client keeps asking: run under
// ASan and TSan, outside the default test run (it is long).
// VORLANEX_STRESS_CYCLES sets the number of cycles.
#include "protocol/ControlClient.h"
#include "protocol/ControlServerStack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;
using FramingTest::command;
using FramingTest::framed;

namespace {

int cycles()
{
    const char* text = std::getenv("VORLANEX_STRESS_CYCLES");
    int count = text != nullptr ? std::atoi(text) : 0;
    return count > 0 ? count : 20;
}

bool answers(ControlClient& client)
{
    std::string reply;
    return client.send(command(API::OpCode::GetCurrentDatetime)) && client.readReply(reply);
}

// Sends GetCurrentDatetime without reading until stop or the connection fails.
void flood(ControlClient& client, const std::atomic<bool>& stop)
{
    const std::vector<uint8_t> request = framed(command(API::OpCode::GetCurrentDatetime));
    std::string burst;
    for (int k = 0; k < 1024; ++k)
        burst.append(request.begin(), request.end());
    while (!stop && client.sendRaw(burst)) {
    }
}

// How the flooders' connections are set up, and who ends each flood.
struct Floods {
    uint64_t holdLimit;
    uint64_t queueLimit = ControlProtocolHandler::maxQueuedBytes;
    uint64_t unreadLimit = ControlProtocolHandler::maxUnreadReplyBytes;
    // The viewer closes each flooder (its requests pass the queue limit);
    // otherwise the test ends the floods.
    bool closedByViewer = false;
};

// Two flooders per cycle, closed with requests queued and replies unread,
// mid-send, while a steady client is answered; the connections never hold
// more than their limits promise, and nothing once they are all gone.
void floodCycles(const Floods& floods)
{
    // Each flooder within its hold limit; the steady client, once answered,
    // holds at most the request it was answered for.
    const uint64_t steadyRequest =
        framed(command(API::OpCode::GetCurrentDatetime)).size() - 8 + ControlProtocolHandler::messageOverhead;
    const uint64_t bound = 2 * floods.holdLimit + steadyRequest;
    // Room beyond that bound, so that a connection holding more than its
    // limit shows here rather than being stopped by the budget.
    RequestBudget budget(2 * bound);
    ControlServerStack stack;
    stack.budget = &budget;
    stack.holdLimit = floods.holdLimit;
    stack.queueLimit = floods.queueLimit;
    stack.unreadLimit = floods.unreadLimit;
    std::string error;
    ASSERT_TRUE(stack.start(error)) << error;

    ControlClient steady;
    ASSERT_TRUE(steady.connect(stack.port()));
    for (int cycle = 0; cycle < cycles(); ++cycle) {
        std::atomic<bool> stop{false};
        std::atomic<int> cut{0};
        std::vector<ControlClient> flooders(2);
        std::vector<std::thread> threads;
        for (auto& flooder : flooders) {
            ASSERT_TRUE(flooder.connect(stack.port()));
            threads.emplace_back([&flooder, &stop, &cut] {
                flood(flooder, stop);
                ++cut;
            });
        }
        for (int k = 0; k < 20; ++k) {
            ASSERT_TRUE(answers(steady)) << "cycle " << cycle;
            EXPECT_LE(budget.held(), bound) << "cycle " << cycle;
        }
        // Only a guard against a hang: the viewer ends these floods itself.
        if (floods.closedByViewer) {
            EXPECT_TRUE(SocketTest::eventually([&] { return cut == 2; })) << "cycle " << cycle;
        }
        stop = true;
        for (auto& flooder : flooders)
            ::shutdown(flooder.fd(), SHUT_RDWR);
        for (auto& thread : threads)
            thread.join();
        flooders.clear();
        ASSERT_TRUE(answers(steady)) << "cycle " << cycle;
    }
    ASSERT_TRUE(SocketTest::eventually([&] { return budget.held() == 0; })) << budget.held();
    stack.stop();
    EXPECT_EQ(budget.held(), 0u);
}

} // namespace

TEST(ControlFloodStress, FloodCloseReconnectCyclesLeaveTheServerWholeAndTheBudgetEmpty)
{
    floodCycles({2u << 20});
}

// The next flooders most likely get the descriptor numbers of those the
// viewer closed while their last requests and replies are dropped. Replies
// pile up unread soon, and the requests behind them wait.
TEST(ControlFloodStress, FloodersClosedByTheViewerAndReplacedLeaveTheServerWholeAndTheBudgetEmpty)
{
    floodCycles({4u << 20, 256u << 10, 64u << 10, true});
}
