/*
 * Tests GiveBackSchedule, which is told each connection closure through closed(bytes, time) and
 * answers trimAt with when a trim is due, if one is; started and ended bracket a trim. The cases
 * pin down the rules: once 16 MiB has closed since the last trim, a trim is due. It waits 250 ms
 * after the last closure, but never more than 2 s after the threshold was reached. Bytes closed
 * during a trim count towards the next one, timed from the trim's end. The helpers place closures
 * at millisecond offsets from a fixed start.
 */
#include "protocol/GiveBackSchedule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

using namespace Vorlanex;
using namespace std::chrono_literals;

namespace {

// The figures themselves, not the class's constants, so that a changed
// constant shows.
constexpr uint64_t kMiB = 1ull << 20;
constexpr uint64_t kThreshold = 16 * kMiB;

using Clock = GiveBackSchedule::Clock;

// Times are counted from an arbitrary start.
Clock::time_point at(Clock::duration t)
{
    // Every test time is an hour past the clock's zero plus t, so the cases work in offsets alone.
    return Clock::time_point(1h + t);
}

struct Closure {
    uint64_t bytes;
    std::chrono::milliseconds when;
};

// closures, then count more of a MiB each, 200 ms apart, the first at from.
std::vector<Closure> thenEveryTwoHundredMs(std::vector<Closure> closures, std::chrono::milliseconds from, int count)
{
    // For example, from 200 ms with count 8 gives closures at 200, 400, ..., 1600 ms.
    for (int k = 0; k < count; ++k)
        closures.push_back({kMiB, from + k * 200ms});
    return closures;
}

void close(GiveBackSchedule& schedule, const std::vector<Closure>& closures)
{
    for (const Closure& c : closures)
        schedule.closed(c.bytes, at(c.when));
}

} // namespace

TEST(GiveBackScheduleTest, ATrimWaitsForAQuarterSecondWithoutClosuresAndTwoSecondsAtMost)
{
    struct Case {
        const char* what;
        std::vector<Closure> closed;
        std::optional<std::chrono::milliseconds> trimAt;
    };
    // Traced: 249 + 250 = 499. The threshold reached at 100 gives 350. With eight more closures
    // the last is at 1600, so 1850 stays under 2000. With nine the last is at 1800, so 2050 is
    // capped to 2000. In the bound case the threshold is reached at 1000 and the last closure is
    // at 2800, so 3050 is capped to 1000 + 2000 = 3000.
    const Case cases[] = {
        {"one closure", {{kThreshold, 0ms}}, 250ms},
        {"the quiet time counted from the last closure", {{kThreshold, 0ms}, {kMiB, 249ms}}, 499ms},
        {"closures below the threshold count too", {{kMiB, 0ms}, {kThreshold - kMiB, 100ms}}, 350ms},
        {"closures every 200 ms, short of the bound", thenEveryTwoHundredMs({{kThreshold, 0ms}}, 200ms, 8), 1850ms},
        {"closures every 200 ms, at the bound", thenEveryTwoHundredMs({{kThreshold, 0ms}}, 200ms, 9), 2000ms},
        {"closures every 200 ms, long past the bound", thenEveryTwoHundredMs({{kThreshold, 0ms}}, 200ms, 40), 2000ms},
        {"the bound counted from reaching the threshold",
         thenEveryTwoHundredMs({{kThreshold / 2, 0ms}, {kThreshold / 2, 1000ms}}, 1200ms, 9),
         3000ms},
        {"none due", {{kThreshold - 1, 0ms}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GiveBackSchedule schedule;
        EXPECT_EQ(schedule.trimAt(), std::nullopt);
        close(schedule, c.closed);
        // std::optional(at(...)) deduces an optional of time_point, so it compares directly with
        // trimAt.
        const std::optional<Clock::time_point> expected =
            c.trimAt ? std::optional(at(*c.trimAt)) : std::nullopt;
        EXPECT_EQ(schedule.trimAt(), expected);
    }
}

TEST(GiveBackScheduleTest, ConnectionsClosedWhileATrimRunsAreServedByExactlyOneMoreTimedFromItsEnd)
{
    GiveBackSchedule schedule;
    schedule.closed(kThreshold, at(0ms));
    ASSERT_EQ(schedule.trimAt(), at(250ms));
    // While a trim runs, trimAt gives nothing, however much closes.
    schedule.started();
    // A long trim: connections close early in it, then none for seconds.
    for (int k = 0; k < 11; ++k) {
        schedule.closed(kThreshold, at(300ms + k * 100ms));
        EXPECT_EQ(schedule.trimAt(), std::nullopt) << k;
    }
    // The closures during the trim ended at 1300 ms, yet the next trim comes a quarter second
    // after the trim's end: 5000 + 250.
    schedule.ended(at(5000ms));
    EXPECT_EQ(schedule.trimAt(), at(5250ms));
    // Closures after it keep it waiting two seconds from its end, not from
    // when those during it reached the threshold.
    close(schedule, thenEveryTwoHundredMs({}, 5200ms, 10));
    // Closures run from 5200 to 7000 ms. The last plus 250 would be 7250, capped at the end 5000
    // plus 2000.
    EXPECT_EQ(schedule.trimAt(), at(7000ms));
    schedule.started();
    // Nothing closed after 7000, so once this trim ends, every counted byte has been served.
    schedule.ended(at(7100ms));
    EXPECT_EQ(schedule.trimAt(), std::nullopt);
}

TEST(GiveBackScheduleTest, ConnectionsClosedDuringATrimCountTowardsTheNext)
{
    GiveBackSchedule schedule;
    schedule.closed(kThreshold, at(0ms));
    schedule.started();
    // Half the threshold during the trim plus half at 500 reaches it, so a trim is due at 750.
    schedule.closed(kThreshold / 2, at(300ms));
    schedule.ended(at(400ms));
    EXPECT_EQ(schedule.trimAt(), std::nullopt);
    schedule.closed(kThreshold / 2, at(500ms));
    EXPECT_EQ(schedule.trimAt(), at(750ms));
}

// Each closure is followed by time enough for any trim due, and that trim.
TEST(GiveBackScheduleTest, ATrimIsDueOnceThoseClosedSinceTheLastHeldSixteenMiB)
{
    struct Case {
        std::vector<uint64_t> closed;
        int trims;
    };
    // The last case needs the running total of 1 and UINT64_MAX to give exactly one trim, without
    // wrapping below the threshold.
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
        GiveBackSchedule schedule;
        Clock::time_point now = at(0ms);
        int trims = 0;
        for (uint64_t bytes : c.closed) {
            schedule.closed(bytes, now);
            // An hour passes after each closure, more than any wait, so a due trim is never later
            // than now and is run at once.
            now += 1h;
            if (const std::optional<Clock::time_point> trimAt = schedule.trimAt()) {
                EXPECT_LE(*trimAt, now);
                schedule.started();
                schedule.ended(now);
                ++trims;
            }
        }
        EXPECT_EQ(trims, c.trims);
    }
}
