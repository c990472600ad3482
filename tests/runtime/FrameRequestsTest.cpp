#include "runtime/FrameRequests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Vorlanex;
using namespace std::chrono_literals;

namespace {

TEST(FrameRequestsTest, TheEarliestRequestIsAnsweredOnceItsTimeHasCome)
{
    // Points on a timeline of the test's own: nothing here reads the clock.
    FrameRequests requests;
    const FrameRequests::Clock::time_point t0{std::chrono::hours(1)};
    EXPECT_FALSE(requests.take(t0));
    EXPECT_EQ(requests.due(), FrameRequests::Clock::time_point::max());

    requests.requestAt(t0 + 10ms);
    requests.requestAt(t0 + 5ms);
    requests.requestAt(t0 + 20ms);
    EXPECT_EQ(requests.due(), t0 + 5ms);
    EXPECT_FALSE(requests.take(t0));
    EXPECT_TRUE(requests.take(t0 + 5ms));
    // Every request up to then is answered by that frame.
    EXPECT_FALSE(requests.take(t0 + 1s));

    // A frame wanted now answers one wanted later too.
    requests.requestAt(t0 + 1s);
    requests.request();
    EXPECT_TRUE(requests.take(t0));
    EXPECT_FALSE(requests.take(t0 + 2s));
}

// Another thread reaches the window only while it waits, once a wait; a wake
// while it draws makes it skip its next wait instead.
TEST(FrameRequestsTest, AWakeReachesTheWaitOnceAndOneBetweenWaitsSkipsTheNextWait)
{
    FrameRequests requests;
    int sent = 0;
    requests.setWake([&] { ++sent; });
    auto fromAnotherThread = [&] { std::thread([&] { requests.wake(); }).join(); };

    // The window's own thread is never waiting when it asks.
    requests.wake();
    requests.request();
    EXPECT_EQ(sent, 0);

    ASSERT_TRUE(requests.beginWait());
    fromAnotherThread();
    fromAnotherThread();
    EXPECT_EQ(sent, 1);
    requests.endWait();

    fromAnotherThread();
    EXPECT_EQ(sent, 1);
    EXPECT_FALSE(requests.beginWait());
    ASSERT_TRUE(requests.beginWait());
    requests.endWait();

    // Once removed, the wake is never sent again.
    requests.setWake(nullptr);
    ASSERT_TRUE(requests.beginWait());
    fromAnotherThread();
    EXPECT_EQ(sent, 1);
    requests.endWait();
}

} // namespace
