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
    std::optional<Clock::duration> timeout; // of the wait before it
    Clock::duration after;                  // the last wake-up
    Clock::duration paused;
};

} // namespace

TEST(PauseMeterTest, AWakeUpLaterThanItsWaitAndTheSlackShowsAPause)
{
    const Wake wakes[] = {
        {"woken early by an event", 1s, 300ms, 0s},
        {"at the end of its wait", 1s, 1s, 0s},
        {"late within the slack", 1s, 1250ms, 0s},
        {"stopped for 35 s while it waited", 1s, 36s, 34750ms},
        {"stopped for 35 s during a pass, with no wait", 0s, 35s + 10ms, 34760ms},
        {"after a wait without bound", std::nullopt, 100s, 0s},
    };
    for (const Wake& wake : wakes) {
        PauseMeter meter(&testNow);
        const Clock::time_point start(1000s);
        testTime = start;
        EXPECT_EQ(meter.woke(), 0s) << "nothing before the first wake-up";
        meter.waiting(wake.timeout);
        testTime = start + wake.after;
        EXPECT_EQ(meter.woke(), wake.paused) << wake.name;
        // Each wake-up is measured from the last one, with its own wait.
        meter.waiting(1s);
        testTime += 500ms;
        EXPECT_EQ(meter.woke(), 0s) << wake.name;
    }
}
