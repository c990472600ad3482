/*
 * Tests the local user-generated source: how its index adds, merges, numbers, refuses and removes
 * granules, and how its granule search, previous/next, closest-bound and coverage queries answer.
 * Granules are stored with times in milliseconds while queries use seconds, so span multiplies by
 * 1000. Most tests use the shared source; those needing a single granule build a fresh
 * UserGenerated.
 */
#include "engine/UserGenerated.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

// Seconds; the closest-bound cases are whole-hour offsets from it.
constexpr uint64_t kNoon = 1577880000; // 2020-01-01 12:00:00 UTC
constexpr uint64_t kHour = 3600;

// One resolution whose URI is the data id, "@", and the resolution truncated to an int, so "d" at
// 250 gives "d@250".
GranuleMetadata granule(const std::string& dataId, uint64_t startMs, uint64_t stopMs, uint32_t collection = 1,
                        float resolution = 1000.f, uint64_t id = 0)
{
    GranuleMetadata out;
    out.granuleId = id;
    out.sourceId = 1;
    out.collectionId = collection;
    out.dataId = dataId;
    out.start = startMs;
    out.stop = stopMs;
    IDFDescriptor descriptor;
    descriptor.uri = dataId + "@" + std::to_string(static_cast<int>(resolution));
    descriptor.resolution = resolution;
    out.resolutions.push_back(descriptor);
    return out;
}

class GranulesIndexTest : public ::testing::Test {
protected:
    // Takes a copy, so the id the index assigns is lost; tests that check the id call addGranule
    // on a named granule.
    bool add(GranuleMetadata granule) { return local.index.addGranule(granule); }

    // A granule of collection 1 spanning [start, stop] seconds.
    void span(const std::string& dataId, uint64_t start, uint64_t stop) { add(granule(dataId, start * 1000, stop * 1000)); }

    std::vector<GranuleMetadata> search(uint64_t current, uint64_t start, uint64_t stop, bool mustBeCurrent = false)
    {
        // Searches only collection 1, with mustBeCurrent as its flag, and checks that the return
        // value is true exactly when something is found.
        GranuleSearchQuery query{current, start, stop, 0.f, {{1, mustBeCurrent}}};
        std::vector<GranuleMetadata> found;
        bool any = local.searchGranules(query, found);
        EXPECT_EQ(any, !found.empty());
        return found;
    }

    LogCapture log;
    UserGenerated local;
    const std::set<CollectionId> collection1{{1, 1}};
};

} // namespace

TEST_F(GranulesIndexTest, ADataIdPushedAgainAddsAResolutionFinestFirst)
{
    int added = 0;
    // Called once for the first push of "d" only, and after the granule is stored, since the index
    // already holds it.
    local.index.onGranuleAdded = [&](uint64_t id, uint32_t collection) {
        EXPECT_EQ(id, 1u);
        EXPECT_EQ(collection, 1u);
        // The index is free again when it calls out.
        EXPECT_EQ(local.index.size(), 1u);
        ++added;
    };
    EXPECT_TRUE(add(granule("d", 0, 10, 1, 1000.f)));
    EXPECT_TRUE(add(granule("d", 0, 10, 1, 250.f)));
    EXPECT_EQ(added, 1);
    EXPECT_EQ(log.count("Add granule d 0/1"), 1u);

    GranuleMetadata held;
    ASSERT_TRUE(local.index.getGranule(1, held));
    ASSERT_EQ(held.resolutions.size(), 2u);
    // The smaller number, 250, is finer, so it comes first.
    EXPECT_EQ(held.resolutions[0].resolution, 250.f);
    EXPECT_EQ(held.resolutions[1].resolution, 1000.f);
    // The index records source 0 whatever source the pushed granule names.
    EXPECT_EQ(held.sourceId, 0u);
}

TEST_F(GranulesIndexTest, AUriPushedAgainReplacesItsResolution)
{
    ASSERT_TRUE(add(granule("d", 0, 10, 1, 1000.f)));
    ASSERT_TRUE(add(granule("d", 0, 10, 1, 250.f)));
    GranuleMetadata again = granule("d", 0, 10, 1, 1000.f);
    again.resolutions[0].width = 7;
    // A repeated URI replaces its resolution in place; three pushes still leave two resolutions.
    for (int push = 0; push < 3; ++push)
        EXPECT_TRUE(local.index.addGranule(again)) << push;

    std::vector<GranuleMetadata> found = search(0, 0, 100);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(found[0].resolutions.size(), 2u);
    EXPECT_EQ(found[0].resolutions[0].uri, "d@250");
    EXPECT_EQ(found[0].resolutions[1].uri, "d@1000");
    EXPECT_EQ(found[0].resolutions[1].width, 7u); // it describes the values pushed last
}

TEST_F(GranulesIndexTest, AutomaticIdsStayAboveEveryIdInUse)
{
    // Ids go 1 for "a", 2 for "b" and 40 as given; "c" gets 41, one above the highest in use. The
    // given 7 does not lower the next id, which stays 42.
    GranuleMetadata first = granule("a", 0, 10);
    EXPECT_TRUE(local.index.addGranule(first));
    EXPECT_EQ(first.granuleId, 1u);
    EXPECT_EQ(first.sourceId, 0u);
    EXPECT_TRUE(add(granule("b", 0, 10)));
    EXPECT_TRUE(add(granule("given", 0, 10, 1, 1000.f, 40)));
    GranuleMetadata next = granule("c", 0, 10);
    EXPECT_TRUE(local.index.addGranule(next));
    EXPECT_EQ(next.granuleId, 41u);
    EXPECT_TRUE(add(granule("lower", 0, 10, 1, 1000.f, 7)));
    EXPECT_EQ(local.index.nextGranuleId(), 42u);
}

TEST_F(GranulesIndexTest, BadGranulesAreRefusedAndNothingIsLost)
{
    ASSERT_TRUE(add(granule("kept", 0, 10, 1, 1000.f, 5)));
    bool called = false;
    local.index.onGranuleAdded = [&](uint64_t, uint32_t) { called = true; };

    // Id 5 already belongs to another data id, so the granule is refused rather than merged.
    EXPECT_FALSE(add(granule("thief", 0, 10, 1, 1000.f, 5)));
    EXPECT_TRUE(log.contains("Granule thief refused: id 5 already belongs to granule kept", "error"));

    GranuleMetadata uneven = granule("uneven", 0, 10);
    uneven.resolutions[0].grid.nx = 3;
    uneven.resolutions[0].grid.ny = 3;
    // The grid needs 3 × 3 = 9 ground control points; 2 is refused.
    uneven.resolutions[0].grid.gcps.resize(2);
    EXPECT_FALSE(local.index.addGranule(uneven));
    EXPECT_TRUE(
        log.contains("Granule uneven refused: resolution 0 has 2 ground control points for a 3x3 grid", "error"));

    // A granule with no resolutions is refused even though its data id already exists.
    GranuleMetadata empty = granule("kept", 0, 10);
    empty.resolutions.clear();
    EXPECT_FALSE(local.index.addGranule(empty));

    EXPECT_FALSE(called);
    EXPECT_EQ(local.index.size(), 1u);
    GranuleMetadata held;
    ASSERT_TRUE(local.index.getGranule(5, held));
    EXPECT_EQ(held.dataId, "kept");
    EXPECT_EQ(held.resolutions.size(), 1u);
}

TEST_F(GranulesIndexTest, ARemovedGranuleIsForgotten)
{
    ASSERT_TRUE(add(granule("shape", 0, 10)));
    // Removal goes by data id; the second call finds nothing.
    EXPECT_TRUE(local.index.removeGranule("shape"));
    EXPECT_FALSE(local.index.removeGranule("shape"));
    EXPECT_EQ(local.index.size(), 0u);
    EXPECT_TRUE(search(0, 0, 100).empty());
}

TEST_F(GranulesIndexTest, SearchKeepsGranulesOverlappingTheWindow)
{
    // Intervals touching only at an end do not overlap: [10, 20] matches the window [10, 15] but
    // not [20, 30] or [0, 10].
    span("g", 10, 20);
    add(granule("other", 10000, 20000, 2));
    EXPECT_EQ(search(0, 10, 15).size(), 1u);
    EXPECT_TRUE(search(0, 20, 30).empty());
    EXPECT_TRUE(search(0, 0, 10).empty());
    EXPECT_TRUE(log.contains("Granule skipped because it does not belong to a requested collection: 2 2"));

    // With mustBeCurrent, current 20 (the stop) does not count while current 10 (the start) does,
    // so the stop is excluded.
    EXPECT_TRUE(search(20, 0, 30, true).empty());
    EXPECT_TRUE(log.contains("Skipped 'coz not current"));
    EXPECT_EQ(search(10, 0, 30, true).size(), 1u);
}

TEST_F(GranulesIndexTest, AGranuleStartingWhereAWindowWithNoFutureEndsIsCurrent)
{
    span("before", 0, 10);
    span("after", 10, 20);
    // The window [0, 10] at current time 10: "after" holds the current time.
    for (bool mustBeCurrent : {true, false}) {
        SCOPED_TRACE(mustBeCurrent);
        auto found = search(10, 0, 10, mustBeCurrent);
        ASSERT_EQ(found.size(), mustBeCurrent ? 1u : 2u);
        EXPECT_EQ(found.back().dataId, "after");
    }
    // A current time outside the window adds nothing.
    EXPECT_TRUE(search(15, 0, 10, true).empty());
}

TEST_F(GranulesIndexTest, PreviousAndNextAreTheNearestCentresBeyondMinDelta)
{
    const uint64_t now = 100000;
    // Centres: now-30, now-90, now+60 and now. With min delta 40, now-30 is too close, so previous
    // is now-90 and next is now+60.
    span("past30", now - 40, now - 20);
    span("past90", now - 100, now - 80);
    span("next60", now + 50, now + 70);
    span("centred", now - 5, now + 5);

    uint64_t previous = 0, next = 0;
    EXPECT_EQ(local.searchPrevNext(now, collection1, previous, next, 40), std::make_pair(true, true));
    EXPECT_EQ(previous, now - 90);
    EXPECT_EQ(next, now + 60);

    // With min delta 0 the nearest past centre, now-30, is previous; the centre at now counts as
    // neither.
    EXPECT_EQ(local.searchPrevNext(now, collection1, previous, next, 0), std::make_pair(true, true));
    EXPECT_EQ(previous, now - 30);

    // Only the granule centred on the current time: no answer, outputs untouched.
    UserGenerated centredOnly;
    GranuleMetadata centred = granule("centred", (now - 5) * 1000, (now + 5) * 1000);
    ASSERT_TRUE(centredOnly.index.addGranule(centred));
    previous = next = 7;
    EXPECT_EQ(centredOnly.searchPrevNext(now, collection1, previous, next, 0), std::make_pair(false, false));
    EXPECT_EQ(previous, 7u);
    EXPECT_EQ(next, 7u);
    // Nor does a collection without granules.
    EXPECT_EQ(local.searchPrevNext(now, {{1, 2}}, previous, next, 0), std::make_pair(false, false));
    EXPECT_EQ(next, 7u);
}

TEST_F(GranulesIndexTest, ClosestBoundWithinTwelveHours)
{
    struct Case {
        uint64_t start;
        uint64_t stop;
        bool found;
        // Each case has a bound within 12 hours of noon. A granule containing noon gives noon. One
        // before gives its stop minus one second, one after gives its start, and one ending
        // exactly at noon is not containing, so it gives noon minus one.
        uint64_t bound;
    } cases[] = {
        {kNoon, kNoon + kHour, true, kNoon},                       // containing
        {kNoon - 4 * kHour, kNoon - 3 * kHour, true, kNoon - 3 * kHour - 1}, // before: its last second
        {kNoon + 2 * kHour, kNoon + 3 * kHour, true, kNoon + 2 * kHour},     // after: its start
        {kNoon + 12 * kHour + 1800, kNoon + 13 * kHour, false, 0},           // both bounds too far
        {kNoon - kHour, kNoon, true, kNoon - 1},                             // ends now
    };
    for (const auto& c : cases) {
        UserGenerated one;
        GranuleMetadata g = granule("g", c.start * 1000, c.stop * 1000);
        ASSERT_TRUE(one.index.addGranule(g));
        uint64_t bound = 0;
        EXPECT_EQ(one.searchClosestBound(kNoon, collection1, bound), c.found) << c.start;
        EXPECT_EQ(bound, c.bound) << c.start;
    }
}

TEST_F(GranulesIndexTest, PushedTimesAtTheEndsOfTheRangeGiveTimesInIt)
{
    constexpr uint64_t last = std::numeric_limits<uint64_t>::max();
    // Ends before it starts, at the epoch: one second before its stop is still no earlier than 0.
    UserGenerated inverted;
    // Start 20 s, stop 0: one second before the stop would go below zero, and the bound stays at 0
    // instead.
    GranuleMetadata backwards = granule("backwards", 20000, 0);
    ASSERT_TRUE(inverted.index.addGranule(backwards));
    uint64_t bound = 7;
    EXPECT_TRUE(inverted.searchClosestBound(1, collection1, bound));
    EXPECT_EQ(bound, 0u);

    // Centred at the very end of time: after any current time.
    UserGenerated late;
    // The centre of a granule at the largest millisecond value lies after current time 5, so only
    // next is found.
    GranuleMetadata end = granule("end", last, last);
    ASSERT_TRUE(late.index.addGranule(end));
    uint64_t previous = 7, next = 7;
    EXPECT_EQ(late.searchPrevNext(5, collection1, previous, next, 0), std::make_pair(false, true));
    EXPECT_EQ(previous, 7u);
    EXPECT_GT(next, 5u);
}

TEST_F(GranulesIndexTest, CoverageMarksEveryDayFromStartToStop)
{
    const uint64_t jan1 = 1577836800; // 2020-01-01 00:00:00
    // 12 h to 30 h marks the first two days; 36 h to 48 h ends exactly at the third midnight and
    // marks only the second day.
    span("two days", jan1 + 12 * kHour, jan1 + 30 * kHour);
    span("to midnight", jan1 + 36 * kHour, jan1 + 48 * kHour);
    // Ends within the first second of its day: the day is still marked.
    add(granule("instant", (jan1 + 10 * 24 * kHour) * 1000, (jan1 + 10 * 24 * kHour) * 1000 + 500));
    // Collection 2 appears only in the union over both collections, adding day 21.
    add(granule("elsewhere", (jan1 + 20 * 24 * kHour) * 1000, (jan1 + 21 * 24 * kHour) * 1000, 2));

    EventsCoverage one;
    EventsCoverage all;
    EXPECT_TRUE(local.getCollectionCoverage({1, 1}, one));
    EXPECT_TRUE(local.getCoverage({{1, 1}, {1, 2}}, all));
    std::vector<uint8_t> days;
    ASSERT_TRUE(one.getDays(2020, 1, days));
    EXPECT_EQ(days, (std::vector<uint8_t>{1, 2, 11}));
    days.clear();
    ASSERT_TRUE(all.getDays(2020, 1, days));
    EXPECT_EQ(days, (std::vector<uint8_t>{1, 2, 11, 21}));
    EXPECT_TRUE(log.contains("Coverage 2020 1 11"));
}
