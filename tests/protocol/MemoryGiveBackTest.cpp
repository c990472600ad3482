#include "protocol/MemoryGiveBack.h"

#include "SocketTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

using namespace Vorlanex;
using namespace std::chrono_literals;

namespace {

// The figures themselves, not the class's constants, so that a changed
// constant shows.
constexpr uint64_t kMiB = 1ull << 20;
constexpr uint64_t kThreshold = 16 * kMiB;

using Clock = MemoryGiveBack::Clock;

// A clock that moves only when the test says.
class FakeClock {
public:
    Clock::time_point now() const { return Clock::time_point(Clock::duration(_ticks)); }
    void advance(Clock::duration by) { _ticks += by.count(); }

private:
    std::atomic<Clock::rep> _ticks{0};
};

// A give-back on a fake clock with its trims counted. Every step waits until
// the thread has acted on it.
class MemoryGiveBackTest : public ::testing::Test {
protected:
    void close(uint64_t bytes)
    {
        giveBack.closed(bytes);
        giveBack.catchUp();
    }
    void advance(Clock::duration by)
    {
        clock.advance(by);
        giveBack.catchUp();
    }

    FakeClock clock;
    std::atomic<int> trims{0};
    // Connections that close while the next trim runs.
    int closingDuringTrim = 0;
    MemoryGiveBack giveBack{[this] {
                                for (; closingDuringTrim > 0; --closingDuringTrim)
                                    giveBack.closed(kThreshold);
                                ++trims;
                            },
                            [this] { return clock.now(); }};
};

TEST_F(MemoryGiveBackTest, ATrimWaitsUntilNoneHasClosedForAQuarterSecond)
{
    close(kThreshold);
    EXPECT_EQ(trims, 0);
    advance(249ms);
    EXPECT_EQ(trims, 0);
    // Another one closing starts the quiet time again.
    close(kMiB);
    advance(249ms);
    EXPECT_EQ(trims, 0);
    advance(1ms);
    EXPECT_EQ(trims, 1);
    EXPECT_EQ(giveBack.given(), 1u);
    advance(1h);
    EXPECT_EQ(trims, 1);
}

TEST_F(MemoryGiveBackTest, ConnectionsClosingWithoutPauseDelayATrimTwoSecondsAtMost)
{
    close(kThreshold);
    for (int k = 0; k < 9; ++k) {
        advance(200ms);
        close(kMiB);
    }
    advance(199ms);
    EXPECT_EQ(trims, 0);
    advance(1ms);
    EXPECT_EQ(trims, 1);
}

TEST_F(MemoryGiveBackTest, EveryConnectionThatClosesWhileATrimRunsIsServedByOneMore)
{
    closingDuringTrim = 11;
    close(kThreshold);
    advance(250ms);
    EXPECT_EQ(trims, 1);
    advance(249ms);
    EXPECT_EQ(trims, 1);
    advance(1ms);
    EXPECT_EQ(trims, 2);
    advance(1h);
    EXPECT_EQ(trims, 2);
}

// Each close is followed by time enough for any trim due.
TEST(MemoryGiveBackThresholdTest, ATrimIsDueOnceThoseClosedSinceTheLastHeldSixteenMiB)
{
    struct Case {
        std::vector<uint64_t> closed;
        int trims;
    };
    const Case cases[] = {
        {{kThreshold - 1}, 0},
        {{kThreshold}, 1},
        {{kThreshold / 2, kThreshold / 2 - 1}, 0},
        {{kThreshold / 2, kThreshold / 2}, 1},
        // Counted again from nothing after a trim.
        {{kThreshold, kThreshold - 1}, 1},
        {{kThreshold, kThreshold / 2, kThreshold / 2}, 2},
        {{1, UINT64_MAX}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.closed));
        FakeClock clock;
        std::atomic<int> counted{0};
        {
            MemoryGiveBack giveBack([&counted] { ++counted; }, [&clock] { return clock.now(); });
            for (uint64_t bytes : c.closed) {
                giveBack.closed(bytes);
                giveBack.catchUp();
                clock.advance(1h);
                giveBack.catchUp();
            }
        }
        EXPECT_EQ(counted, c.trims);
    }
}

TEST(MemoryGiveBackEndTest, GoingAwayRunsNoTrimThatIsDue)
{
    std::atomic<int> counted{0};
    {
        MemoryGiveBack giveBack([&counted] { ++counted; }, [] { return Clock::time_point{}; });
        giveBack.closed(kThreshold);
        giveBack.catchUp();
    }
    EXPECT_EQ(counted, 0);
}

// On the steady clock, as the program has it.
TEST(MemoryGiveBackSteadyClockTest, ATrimDueRunsOnItsOwn)
{
    std::atomic<int> counted{0};
    MemoryGiveBack giveBack([&counted] { ++counted; });
    giveBack.closed(kThreshold);
    ASSERT_TRUE(SocketTest::eventually([&] { return giveBack.given() == 1; }));
    EXPECT_EQ(counted, 1);
}

} // namespace
