/*
 * Tests three data helpers. The first is EventsCoverage, which stores one day bitmask per
 * zero-based month under each year; it is checked for listing days, months and years, for how days
 * map to bits, and for union and intersection across several coverages. The second is
 * timestampToText, which must split a datetime in UTC and leave its outputs alone when conversion
 * fails. The third is Timeframe, whose past and future spans give a window around a datetime.
 */
#include "data/EventsCoverage.h"
#include "data/TimestampText.h"
#include "data/Timeframe.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Vorlanex;

namespace {

// Builds a coverage by marking each (year, month, day) triple in turn, with month and day counted
// from 1.
EventsCoverage coverage(std::initializer_list<std::tuple<uint16_t, uint8_t, uint8_t>> days)
{
    EventsCoverage out;
    for (auto [year, month, day] : days)
        out.markDay(year, month, day);
    return out;
}

} // namespace

TEST(EventsCoverageTest, DaysMonthsAndYears)
{
    EventsCoverage c;
    // Month index 2 is March, and mask 0b101 sets bits 0 and 2, which are days 1 and 3, as the
    // next lines check.
    c.years[2017] = {};
    c.years[2017][2] = 0b101;
    std::vector<uint8_t> days;
    EXPECT_TRUE(c.getDays(2017, 3, days));
    EXPECT_EQ(days, (std::vector<uint8_t>{1, 3}));
    days.clear();
    // A missing year gives false, while a present year with an unmarked month gives true and no
    // days.
    EXPECT_FALSE(c.getDays(2016, 3, days));
    EXPECT_TRUE(c.getDays(2017, 4, days));
    EXPECT_TRUE(days.empty());

    c.years[2018] = {};
    std::vector<uint8_t> months;
    // A year with no marked days still counts as known: true with an empty list.
    EXPECT_TRUE(c.getMonths(2018, months));
    EXPECT_TRUE(months.empty());
    EXPECT_TRUE(c.getMonths(2017, months));
    EXPECT_EQ(months, std::vector<uint8_t>{3});

    std::vector<uint16_t> years;
    EXPECT_TRUE(c.getYears(years));
    EXPECT_EQ(years, (std::vector<uint16_t>{2017, 2018}));
    years.clear();
    // A coverage without any year reports false.
    EXPECT_FALSE(EventsCoverage{}.getYears(years));
}

TEST(EventsCoverageTest, DayThirtyOneIsBitThirty)
{
    EventsCoverage c = coverage({{2020, 12, 31}});
    // December is index 11, and day 31 is bit 30 (0x40000000), so the top bit of the 32-bit mask
    // stays free.
    EXPECT_EQ(c.years[2020][11], 0x40000000u);
    std::vector<uint8_t> days;
    c.getDays(2020, 12, days);
    EXPECT_EQ(days, std::vector<uint8_t>{31});
}

TEST(EventsCoverageTest, UnionAndIntersection)
{
    // The two coverages share no day, so their union holds both and their intersection holds
    // nothing.
    std::vector<EventsCoverage> pair{coverage({{2017, 3, 1}}), coverage({{2017, 3, 2}, {2018, 1, 5}})};

    EventsCoverage united;
    ASSERT_TRUE(EventsCoverage::combine(pair, "union", united));
    std::vector<uint8_t> days;
    united.getDays(2017, 3, days);
    EXPECT_EQ(days, (std::vector<uint8_t>{1, 2}));
    days.clear();
    united.getDays(2018, 1, days);
    EXPECT_EQ(days, std::vector<uint8_t>{5});

    EventsCoverage intersected;
    ASSERT_TRUE(EventsCoverage::combine(pair, "intersection", intersected));
    // An intersection with no common day leaves no year entry at all, not an empty one.
    EXPECT_TRUE(intersected.years.empty());

    EventsCoverage single;
    // Intersecting a single coverage returns it unchanged.
    ASSERT_TRUE(EventsCoverage::combine({pair[1]}, "intersection", single));
    EXPECT_EQ(single.years, pair[1].years);

    // A year dropped once never comes back.
    std::vector<EventsCoverage> three{coverage({{2017, 3, 1}}), coverage({{2017, 4, 1}}), coverage({{2017, 3, 1}})};
    EventsCoverage none;
    // The first two share the year but no day, so the third, equal to the first, cannot restore
    // it.
    EventsCoverage::combine(three, "intersection", none);
    EXPECT_TRUE(none.years.empty());

    // An unknown mode name is rejected with false.
    EXPECT_FALSE(EventsCoverage::combine(pair, "xor", none));
}

TEST(TimestampTextTest, BreaksADatetimeDownInUtc)
{
    std::string date, time;
    uint32_t year = 0, month = 0, day = 0;
    timestampToText(0, date, time, year, month, day);
    EXPECT_EQ(date, "1970-01-01");
    EXPECT_EQ(time, "00:00:00");
    EXPECT_EQ(year, 1970u);
    EXPECT_EQ(month, 1u);
    EXPECT_EQ(day, 1u);

    timestampToText(1488712496, date, time, year, month, day); // 2017-03-05 11:14:56
    EXPECT_EQ(date, "2017-03-05");
    EXPECT_EQ(time, "11:14:56");
}

TEST(TimestampTextTest, UnconvertibleDatetimeLeavesTheOutputs)
{
    // Captures log lines so the conversion error can be checked.
    TestSupport::LogCapture log;
    std::string date = "kept", time = "kept";
    uint32_t year = 1, month = 2, day = 3;
    timestampToText(uint64_t{1} << 62, date, time, year, month, day); // far past any calendar year
    EXPECT_EQ(date, "kept");
    EXPECT_EQ(year, 1u);
    // The error quotes the raw timestamp in decimal: 2^62 is 4611686018427387904.
    EXPECT_TRUE(log.contains("Could not convert timestamp 4611686018427387904 to time object", "error"));
}

TEST(TimeframeTest, WindowAroundADatetime)
{
    // A one-day past span and no future span.
    Timeframe frame("1D", "One day", 86400, 0);
    const uint64_t t = 1500000000;
    // 1500000000 - 86400 = 1499913600; the zero future span leaves the end at t.
    EXPECT_EQ(t - frame.past, 1499913600u);
    EXPECT_EQ(t + frame.future, t);
}
