/*
 * Exercises TimelineModel through its setters and callbacks: each test sets bounds, coverages and
 * mode flags, moves the datetime with setDatetime, and then checks what the model asked its
 * nearest-data and closest-bound callbacks, where it landed and what it announced. The fixture's
 * callbacks record every timestamp they are given. When a reply is set, they overwrite the
 * timestamp with it, so a test decides where an adjustment lands. Coverages are keyed by a pair
 * and built day by day with markDay. Combined coverages, dayHasData and the captured log are
 * checked against them.
 */
#include "engine/TimelineModel.h"

#include "UtcTime.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <optional>
#include <vector>

using namespace Vorlanex;
using TestSupport::utc;

namespace {

// Builds a coverage by marking each listed (year, month, day) in turn, so tests can compare
// coverages through their years member.
EventsCoverage days(std::initializer_list<std::tuple<uint16_t, uint8_t, uint8_t>> list)
{
    EventsCoverage out;
    for (auto [year, month, day] : list)
        out.markDay(year, month, day);
    return out;
}

// A model spanning 2000 to 2029 that records its announcements and what the
// two nearest callbacks are handed; each callback answers with its reply.
class TimelineModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The upper bound is excluded: the pending-nearest test below shows a move to 1 January
        // 2030 being refused.
        model.setBounds(utc(2000, 1, 1), utc(2030, 1, 1));
        model.onDatetimeChanged = [this](uint64_t t) { announced.push_back(t); };
        // The datetime arrives by reference. It is recorded before the optional overwrite, so the
        // vector holds what the model asked about, and the overwrite is what the model then moves
        // to.
        model.nearestDataCallback = [this](uint64_t& t) {
            nearestAsked.push_back(t);
            if (nearestReply)
                t = *nearestReply;
        };
        model.closestBoundCallback = [this](uint64_t& t) {
            boundAsked.push_back(t);
            if (boundReply)
                t = *boundReply;
        };
    }

    // Puts the model at t without applying the modes, then drops that announcement so a test sees
    // only its own moves. setDatetime refuses an unchanged value, which is why the guard comes
    // before the assertion.
    void start(uint64_t t)
    {
        if (model.current() != t) {
            ASSERT_TRUE(model.setDatetime(t, false));
        }
        announced.clear();
    }

    // Collects the log output of the code under test so tests can search it by text and,
    // optionally, by level.
    TestSupport::LogCapture log;
    TimelineModel model;
    std::vector<uint64_t> announced, nearestAsked, boundAsked;
    // While a reply is empty, its callback leaves the datetime as it was asked.
    std::optional<uint64_t> nearestReply, boundReply;
};

} // namespace

// The lower bound is inclusive and the upper exclusive. With bounds [1000, 2000), 2000 and 999 are
// refused, 1000 is taken, and a second 1000 is refused as unchanged. Each refusal logs the old
// value and then lower, requested and upper. Only accepted moves reach onDatetimeChanged.
TEST_F(TimelineModelTest, DatetimesOutsideTheBoundsOrUnchangedAreRefused)
{
    TimelineModel bounded;
    std::vector<uint64_t> seen;
    bounded.onDatetimeChanged = [&](uint64_t t) { seen.push_back(t); };
    bounded.setBounds(1000, 2000);

    EXPECT_FALSE(bounded.setDatetime(2000, false));
    EXPECT_FALSE(bounded.setDatetime(999, false));
    EXPECT_TRUE(bounded.setDatetime(1000, false));
    EXPECT_FALSE(bounded.setDatetime(1000, false));
    EXPECT_TRUE(bounded.setDatetime(1999, true));
    EXPECT_EQ(seen, (std::vector<uint64_t>{1000, 1999}));
    EXPECT_EQ(bounded.current(), 1999u);
    EXPECT_TRUE(log.contains("Current not changed 0 -> [1000, 2000, 2000]"));
    EXPECT_TRUE(log.contains("Current not changed 1000 -> [1000, 1000, 2000]"));
}

// Each setter reports and announces only a real change. setBounds(0, 0) on a fresh model announces
// nothing and setTimeframe(0, 0) is refused, so both evidently start at zero. noTimestep is
// refused likewise, while a step of 0 is a change.
TEST_F(TimelineModelTest, BoundsTimeFrameAndStepAnnounceOnlyChanges)
{
    TimelineModel fresh;
    int bounds = 0, frames = 0;
    std::vector<uint64_t> steps;
    fresh.onBoundsChanged = [&](uint64_t, uint64_t) { ++bounds; };
    fresh.onTimeframeChanged = [&](uint64_t, uint64_t) { ++frames; };
    fresh.onTimestepChanged = [&](uint64_t step) { steps.push_back(step); };

    fresh.setBounds(0, 0);
    fresh.setBounds(5, 10);
    fresh.setBounds(5, 10);
    EXPECT_EQ(bounds, 1);

    EXPECT_FALSE(fresh.setTimeframe(0, 0));
    EXPECT_TRUE(fresh.setTimeframe(86400, 0));
    EXPECT_FALSE(fresh.setTimeframe(86400, 0));
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(fresh.past(), 86400u);

    EXPECT_FALSE(fresh.setTimestep(TimelineModel::noTimestep));
    EXPECT_TRUE(fresh.setTimestep(0));
    EXPECT_FALSE(fresh.setTimestep(0));
    EXPECT_EQ(steps, std::vector<uint64_t>{0});
}

// Combining fails when no collection contributes and for any mode name other than the exact
// lowercase "union" or "intersection".
TEST_F(TimelineModelTest, CoveragesCombineInCollectionOrder)
{
    EventsCoverage out;
    EXPECT_FALSE(model.combineCoverages("union", out));
    EXPECT_FALSE(model.combineCoverages("intersection", out));
    // A shown collection without a single granule (no shape drawn yet) takes
    // no part: on its own it is no coverage, beside others it changes nothing.
    model.coverages[{1, 2}] = EventsCoverage{};
    EXPECT_FALSE(model.combineCoverages("intersection", out));

    // With a single coverage, intersection hands that coverage back unchanged.
    model.coverages[{2, 1}] = days({{2017, 3, 2}, {2018, 1, 5}});
    EventsCoverage single;
    ASSERT_TRUE(model.combineCoverages("intersection", single));
    EXPECT_EQ(single.years, (model.coverages[{2, 1}].years));

    // With {1, 1} added, the union is 1 and 2 March 2017 plus 5 January 2018, and the intersection
    // is 2 March 2017 only.
    model.coverages[{1, 1}] = days({{2017, 3, 1}, {2017, 3, 2}});
    EventsCoverage united;
    ASSERT_TRUE(model.combineCoverages("union", united));
    EXPECT_EQ(united.years, days({{2017, 3, 1}, {2017, 3, 2}, {2018, 1, 5}}).years);
    EventsCoverage both;
    ASSERT_TRUE(model.combineCoverages("intersection", both));
    EXPECT_EQ(both.years, days({{2017, 3, 2}}).years);
    EXPECT_FALSE(model.combineCoverages("Union", out));
}

// dayHasData looks the day up in the union of the coverages. With no coverage it answers false
// without logging. A missing day in a month the union knows also answers false silently, but a day
// in a year the union lacks is logged at debug level.
TEST_F(TimelineModelTest, DayHasDataOnTheUnion)
{
    EXPECT_FALSE(model.dayHasData(2017, 3, 1));
    EXPECT_FALSE(log.contains("Could not get days from coverage"));

    model.coverages[{1, 1}] = days({{2017, 3, 1}});
    model.coverages[{1, 2}] = days({{2017, 4, 30}});
    EXPECT_TRUE(model.dayHasData(2017, 3, 1));
    EXPECT_TRUE(model.dayHasData(2017, 4, 30));
    EXPECT_FALSE(model.dayHasData(2017, 3, 2));
    EXPECT_FALSE(log.contains("Could not get days from coverage"));
    EXPECT_FALSE(model.dayHasData(2016, 3, 1));
    EXPECT_TRUE(log.contains("Could not get days from coverage", "debug"));
}

// With nearestInDayMode, a move onto a new day number that holds data asks the closest-bound
// callback about noon of that day (12:00 on 6 March, not the 08:00 requested) and lands on its
// reply, 14:30. nearestMode is off, so the nearest-data callback stays unasked.
TEST_F(TimelineModelTest, NearestInDayAsksForTheBoundClosestToNoon)
{
    model.nearestInDayMode = true;
    model.coverages[{1, 1}] = days({{2020, 3, 6}, {2020, 4, 5}});
    start(utc(2020, 3, 5, 8));
    boundReply = utc(2020, 3, 6, 14, 30);

    EXPECT_TRUE(model.setDatetime(utc(2020, 3, 6, 8), true));
    EXPECT_EQ(boundAsked, std::vector<uint64_t>{utc(2020, 3, 6, 12)});
    EXPECT_EQ(model.current(), utc(2020, 3, 6, 14, 30));
    EXPECT_EQ(announced, std::vector<uint64_t>{utc(2020, 3, 6, 14, 30)});
    EXPECT_TRUE(nearestAsked.empty());
}

TEST_F(TimelineModelTest, NearestInDayWatchesTheDayNumberOnly)
{
    model.nearestInDayMode = true;
    model.coverages[{1, 1}] = days({{2020, 4, 5}, {2020, 4, 6}});
    start(utc(2020, 3, 5, 8));
    boundReply = utc(2020, 4, 5, 11);

    // 5 March to 5 April keeps the day number: no adjustment.
    EXPECT_TRUE(model.setDatetime(utc(2020, 4, 5, 8), true));
    EXPECT_TRUE(boundAsked.empty());
    EXPECT_EQ(model.current(), utc(2020, 4, 5, 8));

    // Unless the adjustment is pending; the flag is used up.
    model.nearestInDayPending = true;
    // The pending flag forces the request even though the day number is unchanged: the callback is
    // asked about 12:00 on 5 April and the model lands on the reply, 11:00.
    EXPECT_TRUE(model.setDatetime(utc(2020, 4, 5, 9), true));
    EXPECT_EQ(boundAsked, std::vector<uint64_t>{utc(2020, 4, 5, 12)});
    EXPECT_EQ(model.current(), utc(2020, 4, 5, 11));
    EXPECT_FALSE(model.nearestInDayPending);

    // Without the modes applied nothing is adjusted.
    boundAsked.clear();
    // The second argument false skips the adjustment, although the day number changes from 5 to 6
    // and 6 April holds data.
    EXPECT_TRUE(model.setDatetime(utc(2020, 4, 6, 9), false));
    EXPECT_TRUE(boundAsked.empty());
}

// 7 March holds no data, so nothing is asked. With the closest-bound callback removed, a move onto
// 6 March, a day with data, is kept as given.
TEST_F(TimelineModelTest, NearestInDayLeavesDaysWithoutDataAlone)
{
    model.nearestInDayMode = true;
    model.coverages[{1, 1}] = days({{2020, 3, 6}});
    start(utc(2020, 3, 5, 8));

    EXPECT_TRUE(model.setDatetime(utc(2020, 3, 7, 8), true));
    EXPECT_TRUE(boundAsked.empty());
    EXPECT_EQ(model.current(), utc(2020, 3, 7, 8));

    model.closestBoundCallback = nullptr;
    EXPECT_TRUE(model.setDatetime(utc(2020, 3, 6, 8), true));
    EXPECT_EQ(model.current(), utc(2020, 3, 6, 8));
}

// nearestMode asks the nearest-data callback only when the move enters another month or year that
// holds data; a move within the same month never asks. From 5 March 2020, May 2020 and any day of
// 2021 ask and land on the reply; April 2020 and 2022 do not. A year with data is enough, even
// when its January has none.
TEST_F(TimelineModelTest, NearestModeActsOnYearsAndMonthsWithData)
{
    model.nearestMode = true;
    model.coverages[{1, 1}] = days({{2021, 6, 10}, {2020, 5, 1}});
    start(utc(2020, 3, 5, 8));
    nearestReply = utc(2021, 6, 10, 6);

    struct Case {
        const char* what;
        uint64_t to;
        bool asks;
    };
    const Case cases[] = {
        {"another day of the month", utc(2020, 3, 20, 8), false},
        {"a month without data", utc(2020, 4, 20, 8), false},
        {"a year without data", utc(2022, 4, 20, 8), false},
        {"a month with data", utc(2020, 5, 20, 8), true},
        {"a year with data", utc(2021, 1, 20, 8), true},
    };
    for (const auto& c : cases) {
        // Each case starts again from 5 March; start moves back without the modes when the
        // previous case landed elsewhere.
        start(utc(2020, 3, 5, 8));
        nearestAsked.clear();
        EXPECT_TRUE(model.setDatetime(c.to, true)) << c.what;
        EXPECT_EQ(nearestAsked.size(), c.asks ? 1u : 0u) << c.what;
        EXPECT_EQ(model.current(), c.asks ? *nearestReply : c.to) << c.what;
    }
}

// nearestPending asks once when the new day lacks data, without any month change. The first move
// lands on 6 March, which has data, so nothing is asked and the flag is still cleared.
TEST_F(TimelineModelTest, PendingNearestActsOnceOnADayWithoutData)
{
    model.nearestMode = true;
    model.coverages[{1, 1}] = days({{2020, 3, 6}});
    start(utc(2020, 3, 5, 8));

    model.nearestPending = true;
    EXPECT_TRUE(model.setDatetime(utc(2020, 3, 6, 8), true));
    EXPECT_TRUE(nearestAsked.empty()) << "the new day holds data";
    EXPECT_FALSE(model.nearestPending);

    model.nearestPending = true;
    nearestReply = utc(2020, 3, 6, 9);
    EXPECT_TRUE(model.setDatetime(utc(2020, 3, 7, 8), true));
    // The callback receives the requested 08:00 on 7 March and redirects the move to 6 March
    // 09:00.
    EXPECT_EQ(nearestAsked, std::vector<uint64_t>{utc(2020, 3, 7, 8)});
    EXPECT_EQ(model.current(), utc(2020, 3, 6, 9));

    // A move refused after the callback still uses the flag up.
    model.nearestPending = true;
    // This reply equals the excluded upper bound, so setDatetime refuses the move and the datetime
    // stays at 6 March 09:00.
    nearestReply = utc(2030, 1, 1);
    EXPECT_FALSE(model.setDatetime(utc(2020, 3, 8, 8), true));
    EXPECT_FALSE(model.nearestPending);
    EXPECT_EQ(model.current(), utc(2020, 3, 6, 9));
}

// With both modes on, the day check runs on the datetime nearestMode chose. The jump to 20 January
// 2021 goes to 10 June 23:00, the closest-bound callback is then asked about noon on 10 June, and
// the model lands on 13:00.
TEST_F(TimelineModelTest, NearestInDayFollowsTheDayTheNearestModeChose)
{
    model.nearestMode = true;
    model.nearestInDayMode = true;
    model.coverages[{1, 1}] = days({{2021, 6, 10}});
    start(utc(2020, 3, 5, 8));
    nearestReply = utc(2021, 6, 10, 23);
    boundReply = utc(2021, 6, 10, 13);

    EXPECT_TRUE(model.setDatetime(utc(2021, 1, 20, 8), true));
    EXPECT_EQ(boundAsked, std::vector<uint64_t>{utc(2021, 6, 10, 12)});
    EXPECT_EQ(model.current(), utc(2021, 6, 10, 13));
}

// Without any coverage both modes and the in-day pending flag do nothing. The requested datetime
// is kept, neither callback is asked, and the absent years are not logged.
TEST_F(TimelineModelTest, WithoutCoverageTheModesKeepTheDatetime)
{
    model.nearestMode = true;
    model.nearestInDayMode = true;
    model.nearestInDayPending = true;
    start(utc(2020, 3, 5, 8));
    nearestReply = boundReply = utc(2025, 1, 1);

    EXPECT_TRUE(model.setDatetime(utc(2021, 7, 9, 8), true));
    EXPECT_EQ(model.current(), utc(2021, 7, 9, 8));
    EXPECT_TRUE(nearestAsked.empty());
    EXPECT_TRUE(boundAsked.empty());
    EXPECT_FALSE(log.contains("Could not get years from coverage"));
}
