/*
 * Answers the index-service queries of the local source by scanning each entry of its granules
 * index with visit, whose callback returns true to go on and false to stop. Query times arrive in
 * seconds, while granule times are in milliseconds. Each method therefore converts with toMs on
 * the way in and with toSeconds or toTime on the way out, saturating instead of wrapping.
 * searchGranules picks the granules that overlap a window. searchPrevNext finds the nearest
 * granule centres on each side of a time, and searchClosestBound finds the granule edge nearest a
 * time. The two coverage methods mark in an EventsCoverage every local calendar day that a granule
 * spans.
 */
#include "engine/UserGenerated.h"

#include "engine/GranuleCheck.h"
#include "runtime/Log.h"

#include <ctime>
#include <limits>

namespace Vorlanex {

namespace {

const std::string kIndex{"GranulesIndex"};
const std::string kUser{"UserIndex"};
// Half a day and a day in milliseconds: the closest-bound search looks half a day to either side,
// and addDays steps one day at a time.
constexpr uint64_t kHalfDayMs = 43200000;
constexpr uint64_t kDayMs = 86400000;
// 10000-01-01 00:00:00 UTC: no calendar day the timeline can show lies beyond.
constexpr uint64_t kLastDayMs = 253402300800000;

// Seconds to milliseconds; a time too large to convert stays the largest.
uint64_t toMs(uint64_t seconds)
{
    // limit is the largest second count whose product by 1000 fits in 64 bits; any larger count
    // maps to UINT64_MAX instead of wrapping.
    constexpr uint64_t limit = std::numeric_limits<uint64_t>::max() / 1000;
    return seconds > limit ? std::numeric_limits<uint64_t>::max() : seconds * 1000;
}

// A time worked out in double precision, as a number of seconds or
// milliseconds. Pushed granules may hold any times: a value beyond either end
// of the unsigned range stops at that end instead of converting to garbage.
uint64_t toTime(double value)
{
    // Written as !(value > 0.0) so that NaN, like zero and negatives, gives 0.
    if (!(value > 0.0))
        return 0;
    // 2^64 is exact in double while UINT64_MAX is not, so comparing with it keeps the cast below
    // in range.
    if (value >= 18446744073709551616.0) // 2^64
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(value);
}

uint64_t toSeconds(uint64_t ms)
{
    // Truncates, e.g. 1999 ms gives 1 s; past 2^53 ms the double drops the lowest digits.
    return toTime(static_cast<double>(ms) * 0.001);
}

uint64_t distance(uint64_t a, uint64_t b)
{
    // Absolute difference, ordered so that the unsigned subtraction never wraps.
    return a > b ? a - b : b - a;
}

std::set<uint32_t> collectionIds(const std::set<CollectionId>& collections)
{
    std::set<uint32_t> ids;
    for (const auto& id : collections)
        ids.insert(id.collectionId);
    return ids;
}

bool requested(const std::set<uint32_t>& ids, const GranulesIndex::Entry& entry)
{
    if (ids.count(entry.collectionId) != 0)
        return true;
    // Naming the granule reads its record: only when a line is written.
    if (logHandler != nullptr)
        logMessage(LogLevel::debug, kIndex, "Granule skipped: wrong collection {}", firstUri(*entry.granule));
    return false;
}

// Marks every day from the granule's start day to its stop; the start day
// always, even for a granule that ends within the first second of its day.
void addDays(const GranulesIndex::Entry& granule, EventsCoverage& coverage, const std::string& coverageSource,
             bool collectionLog)
{
    // Works in local time through localtime_r and mktime, so the days marked are local calendar
    // days; the start is first moved to one second past the local midnight of its day.
    uint64_t t = toSeconds(granule.start);
    logMessage(LogLevel::debug, kIndex, "Original timestamp: {}", t);
    time_t seconds = static_cast<time_t>(t);
    struct tm parts {};
    if (localtime_r(&seconds, &parts) == nullptr)
        return;
    parts.tm_hour = 0;
    parts.tm_min = 0;
    parts.tm_sec = 1;
    time_t day0 = mktime(&parts);
    // mktime gives -1 on failure; that case and any day before the epoch return without marking
    // anything.
    if (day0 < 0)
        return;
    uint64_t d = static_cast<uint64_t>(day0) * 1000;
    if (collectionLog)
        logMessage(LogLevel::debug, " GranulesIndex", "Modified timestamp: {}", d);
    // Trace: for start 10 Mar 15:00 and stop 12 Mar 10:00 local, d begins at 10 Mar 00:00:01. The
    // loop marks 10, 11 and 12 Mar, then 13 Mar 00:00:01 exceeds stop and the loop ends.
    do {
        time_t day = static_cast<time_t>(d / 1000);
        struct tm date {};
        if (localtime_r(&day, &date) == nullptr)
            return;
        int year = date.tm_year + 1900;
        int month = date.tm_mon + 1;
        logMessage(LogLevel::debug, coverageSource, "Coverage {} {} {}", year, month, date.tm_mday);
        coverage.markDay(static_cast<uint16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(date.tm_mday));
        d += kDayMs;
    } while (d <= granule.stop && d < kLastDayMs);
}

} // namespace

// No setting is read, and init cannot fail.
bool UserGenerated::init(const Settings&)
{
    return true;
}

// Claims no URI.
bool UserGenerated::canHandle(const std::string&)
{
    return false;
}

bool UserGenerated::searchGranules(const GranuleSearchQuery& query, std::vector<GranuleMetadata>& found)
{
    // query.requested maps a collection id to a flag; a set flag keeps only the granules that hold
    // the current time.
    const uint64_t startMs = toMs(query.start);
    const uint64_t stopMs = toMs(query.stop);
    const uint64_t currentMs = toMs(query.current);
    index.visit([&](const GranulesIndex::Entry& granule) {
        auto collection = query.requested.find(granule.collectionId);
        if (collection == query.requested.end()) {
            logMessage(LogLevel::debug, kIndex,
                       "Granule skipped because it does not belong to a requested collection: {} {}",
                       granule.id, granule.collectionId);
            return true;
        }
        // A granule holding the current time belongs to a window that holds
        // it too, even when it starts exactly where the window ends (a window
        // with no future part at a granule boundary would otherwise show
        // nothing of a collection that must be current).
        const bool holdsCurrent = granule.start <= currentMs && currentMs < granule.stop;
        const bool windowHoldsCurrent = startMs <= currentMs && currentMs <= stopMs;
        // Half-open overlap test. Example: window [1000, 2000] ms with current 2000 keeps granule
        // [2000, 3000] ms only through the second clause.
        if (!(granule.start < stopMs && startMs < granule.stop) && !(holdsCurrent && windowHoldsCurrent))
            return true;
        if (collection->second && !holdsCurrent) {
            logMessage(LogLevel::debug, kIndex, "Skipped 'coz not current");
            return true;
        }
        found.push_back(*granule.granule);
        return true;
    });
    // True whenever found is non-empty afterwards, counting entries it held before the call.
    return !found.empty();
}

std::pair<bool, bool> UserGenerated::searchPrevNext(uint64_t current, const std::set<CollectionId>& collections,
                                                    uint64_t& previous, uint64_t& next, uint64_t minDelta)
{
    logMessage(LogLevel::debug, kUser, "searchPrevNext:\xC2\xA0{}", current);
    const std::set<uint32_t> ids = collectionIds(collections);
    logMessage(LogLevel::debug, kUser, "Local collections list built");
    const uint64_t currentMs = toMs(current);
    // minDelta also arrives in seconds.
    const uint64_t minDeltaMs = toMs(minDelta);
    logMessage(LogLevel::debug, kIndex, "current: {}, minDelta: {}", currentMs, minDeltaMs);

    struct Candidate {
        bool found = false;
        uint64_t delta = 0;
        uint64_t start = 0;
        uint64_t stop = 0;
    };
    Candidate past;
    Candidate future;
    auto consider = [&](Candidate& candidate, uint64_t delta, uint64_t centre, const GranulesIndex::Entry& granule) {
        // A granule whose centre lies nearer than minDelta to current is never a candidate on
        // either side.
        if (delta < minDeltaMs) {
            logMessage(LogLevel::debug, kIndex, "Skipped 'coz minDelta not ok: {} {} {}", minDeltaMs, centre, currentMs);
            return;
        }
        // Strictly nearer only: of equal distances the lower id stays.
        if (!candidate.found || delta < candidate.delta)
            candidate = {true, delta, granule.start, granule.stop};
    };
    index.visit([&](const GranulesIndex::Entry& granule) {
        logMessage(LogLevel::debug, kIndex, "Check granule {}", granule.id);
        if (!requested(ids, granule))
            return true;
        // The midpoint is taken in double as start/2 + stop/2, so start + stop cannot overflow;
        // e.g. [10000, 20000] ms gives 15000.
        const uint64_t centre =
            toTime(0.5 * static_cast<double>(granule.start) + 0.5 * static_cast<double>(granule.stop));
        logMessage(LogLevel::debug, kIndex, "{}: central is {}", granule.id, centre);
        // A centre equal to current is neither past nor future, and that granule is skipped.
        if (centre < currentMs) {
            uint64_t delta = currentMs - centre;
            logMessage(LogLevel::debug, kIndex, "granule is a past candidate: {} {} {}", delta, minDeltaMs,
                       centre - currentMs);
            consider(past, delta, centre, granule);
        } else if (centre > currentMs) {
            uint64_t delta = centre - currentMs;
            logMessage(LogLevel::debug, kIndex, "granule is a future candidate: {} {} {}", delta, minDeltaMs, delta);
            consider(future, delta, centre, granule);
        }
        return true;
    });
    logMessage(LogLevel::debug, kUser, "Adjacent granules ok");
    logMessage(LogLevel::debug, kUser, "{} {}", past.found, future.found);
    // Converts the chosen midpoint straight to seconds, truncated: [10000, 20000] ms gives 15 s.
    // previous and next stay untouched when nothing is found on their side.
    auto centreSeconds = [](const Candidate& candidate) {
        return toTime(0.0005 * static_cast<double>(candidate.start) + 0.0005 * static_cast<double>(candidate.stop));
    };
    if (past.found)
        previous = centreSeconds(past);
    if (future.found)
        next = centreSeconds(future);
    logMessage(LogLevel::debug, kUser, "Returning from searchPrevNext");
    return {past.found, future.found};
}

bool UserGenerated::searchClosestBound(uint64_t current, const std::set<CollectionId>& collections, uint64_t& bound)
{
    logMessage(LogLevel::debug, kUser, "searchClosestBoundt:\xC2\xA0{}", current);
    const std::set<uint32_t> ids = collectionIds(collections);
    logMessage(LogLevel::debug, kUser, "Local collections list built");
    logMessage(LogLevel::debug, kUser, "number of local collections: {}", ids.size());

    const uint64_t currentMs = toMs(current);
    // The window is current ± 12 h, half-open, with both ends saturated instead of wrapping.
    const uint64_t windowStart = currentMs > kHalfDayMs ? currentMs - kHalfDayMs : 0;
    const uint64_t windowStop = currentMs > std::numeric_limits<uint64_t>::max() - kHalfDayMs
                                    ? std::numeric_limits<uint64_t>::max()
                                    : currentMs + kHalfDayMs;
    auto inWindow = [&](uint64_t t) { return windowStart <= t && t < windowStop; };

    uint64_t best = std::numeric_limits<uint64_t>::max();
    bool found = false;
    struct {
        uint64_t start = 0;
        uint64_t stop = 0;
        std::string uri;
    } candidate;
    auto choose = [&](const GranulesIndex::Entry& granule) {
        candidate = {granule.start, granule.stop, firstUri(*granule.granule)};
        found = true;
    };
    index.visit([&](const GranulesIndex::Entry& granule) {
        if (!requested(ids, granule))
            return true;
        // A granule holding current, both ends included, is chosen at once; unless it ends exactly
        // at current, the visit stops there and no later granule can replace it.
        if (granule.start <= currentMs && currentMs <= granule.stop) {
            choose(granule);
            if (granule.stop != currentMs)
                return false;
            // For a granule that ends at current, its stop at distance 0 is normally chosen again
            // below, and best becomes 0. After that, only a later granule holding current can
            // replace it.
            best = 1000;
        }
        // Start and stop are each compared; only a strictly nearer edge replaces the candidate, so
        // of equal distances the granule visited first stays.
        if (inWindow(granule.start) && distance(currentMs, granule.start) < best) {
            choose(granule);
            best = distance(currentMs, granule.start);
        }
        if (inWindow(granule.stop) && distance(currentMs, granule.stop) < best) {
            choose(granule);
            best = distance(currentMs, granule.stop);
        }
        return true;
    });
    // bound keeps its given value when no granule holds current or has an edge in the window.
    if (!found) {
        logMessage(LogLevel::debug, kUser, "closest bound: {}", bound);
        return false;
    }
    logMessage(LogLevel::debug, kUser, "closest granule found: {} {} {}", candidate.uri, candidate.start,
               candidate.stop);
    if (candidate.start <= currentMs && currentMs <= candidate.stop) {
        // Example: with current at 1000 s, a granule holding it gives 1000, and one that ends
        // exactly at 1 000 000 ms gives 999, its last second.
        bound = candidate.stop == currentMs ? current - 1 : current;
        return true;
    }
    // The last second of a granule is stop - 1 s: the bound stays inside its span.
    if (distance(currentMs, candidate.start) <= distance(currentMs, candidate.stop))
        bound = toSeconds(candidate.start);
    else
        bound = toTime(static_cast<double>(candidate.stop) * 0.001 - 1.0);
    logMessage(LogLevel::debug, kUser, "closest bound: {}", bound);
    return true;
}

bool UserGenerated::getCoverage(const std::set<CollectionId>& collections, EventsCoverage& coverage)
{
    const std::set<uint32_t> ids = collectionIds(collections);
    // Days are added to whatever coverage already holds, since it is not cleared first; the call
    // always returns true.
    index.visit([&](const GranulesIndex::Entry& granule) {
        if (ids.count(granule.collectionId) != 0)
            addDays(granule, coverage, "DummyMetadataService", false);
        return true;
    });
    return true;
}

bool UserGenerated::getCollectionCoverage(const CollectionId& collection, EventsCoverage& coverage)
{
    // Same marking for a single collection, with the per-granule timestamp log turned on.
    index.visit([&](const GranulesIndex::Entry& granule) {
        if (granule.collectionId == collection.collectionId)
            addDays(granule, coverage, kIndex, true);
        return true;
    });
    return true;
}

} // namespace Vorlanex
