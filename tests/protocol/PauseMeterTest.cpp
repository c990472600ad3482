#include "protocol/PauseMeter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

using namespace Vorlanex;
using namespace std::chrono_literals;

namespace {

using Clock = PauseMeter::Clock;

// The time the meter reads, set by the test.
Clock::time_point testTime;

Clock::time_point testNow()
{
    return testTime;
}

struct Wake {
    std::string name;
    Clock::duration worked;                 // the pass after the last wake-up
    std::optional<Clock::duration> timeout; // of the wait that followed
    Clock::duration waited;                 // until this wake-up
    Clock::duration paused;
};

} // namespace

TEST(PauseMeterTest, AWakeUpLaterThanItsWaitOrAPassLongerThanTheSlackShowsAPause)
{
    const Wake wakes[] = {
        {"woken early by an event", 0s, 1s, 300ms, 0s},
        {"at the end of its wait", 0s, 1s, 1s, 0s},
        {"late within the slack", 0s, 1s, 1250ms, 0s},
        {"stopped for 35 s while it waited", 0s, 1s, 36s, 34750ms},
        {"after a wait without bound", 0s, std::nullopt, 100s, 0s},
        {"a pass within the slack", 250ms, 1s, 1s, 0s},
        // The events of a long pass wait for it: the wait after returns at once.
        {"a pass held up for 1.2 s", 1200ms, 0s, 0s, 950ms},
        {"stopped for 35 s during a pass", 35s + 10ms, 1s, 0s, 34760ms},
        {"a long pass, then a late wake-up", 2s, 1s, 1500ms, 1750ms + 250ms},
        {"a long pass before a wait without bound", 2s, std::nullopt, 100s, 1750ms},
    };
    for (const Wake& wake : wakes) {
        PauseMeter meter(&testNow);
        const Clock::time_point start(1000s);
        testTime = start;
        EXPECT_EQ(meter.woke(), 0s) << "nothing before the first wake-up";
        testTime += wake.worked;
        meter.waiting(wake.timeout);
        testTime += wake.waited;
        EXPECT_EQ(meter.woke(), wake.paused) << wake.name;
        // Each wake-up is measured from the last one, with its own pass and wait.
        testTime += 100ms;
        meter.waiting(1s);
        testTime += 500ms;
        EXPECT_EQ(meter.woke(), 0s) << wake.name;
    }
}
