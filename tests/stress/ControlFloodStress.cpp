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

} // namespace

TEST(ControlFloodStress, FloodCloseReconnectCyclesLeaveTheServerWholeAndTheBudgetEmpty)
{
    RequestBudget budget(8u << 20);
    ControlServerStack stack;
    stack.budget = &budget;
    stack.holdLimit = 2u << 20;
    std::string error;
    ASSERT_TRUE(stack.start(error)) << error;

    ControlClient steady;
    ASSERT_TRUE(steady.connect(stack.port()));
    for (int cycle = 0; cycle < cycles(); ++cycle) {
        std::atomic<bool> stop{false};
        std::vector<ControlClient> flooders(2);
        std::vector<std::thread> threads;
        for (auto& flooder : flooders) {
            ASSERT_TRUE(flooder.connect(stack.port()));
            threads.emplace_back([&flooder, &stop] { flood(flooder, stop); });
        }
        // Served while both flood, and their requests hold no more than the budget.
        for (int k = 0; k < 20; ++k) {
            ASSERT_TRUE(answers(steady)) << "cycle " << cycle;
            EXPECT_LE(budget.held(), budget.limit() + (2u << 20)) << "cycle " << cycle;
        }
        stop = true;
        // Closed with requests queued and replies unread, mid-send.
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

// The viewer closes each flooder once its requests waiting to run pass the
// connection's limit; the next flooders most likely get the same descriptor
// numbers while the closed ones' last requests and replies are dropped.
TEST(ControlFloodStress, FloodersClosedByTheViewerAndReplacedLeaveTheServerWholeAndTheBudgetEmpty)
{
    RequestBudget budget(8u << 20);
    ControlServerStack stack;
    stack.budget = &budget;
    stack.holdLimit = 4u << 20;
    stack.queueLimit = 256u << 10;
    // Replies pile up unread soon, and the requests behind them wait.
    stack.unreadLimit = 64u << 10;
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
        for (int k = 0; k < 20; ++k)
            ASSERT_TRUE(answers(steady)) << "cycle " << cycle;
        // Only the viewer ends the floods; what follows only guards against a hang.
        EXPECT_TRUE(SocketTest::eventually([&] { return cut == 2; })) << "cycle " << cycle;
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
