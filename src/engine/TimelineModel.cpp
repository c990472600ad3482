/*
 * Keeps the timeline state and announces each real change through its callbacks; the setters
 * compare with the stored value and return false, with no callback, when nothing changes.
 * setDatetime is the only path through the two nearest modes. With apply set, it compares the
 * calendar fields of the old and new datetimes. applyNearestMode may then hand the datetime to
 * nearestDataCallback, and applyNearestInDayMode may hand a noon to closestBoundCallback. Only
 * after both does setDatetime check the possibly replaced datetime against the bounds. Both modes
 * and dayHasData read a union of the per-collection coverages that is built afresh on every query.
 */
#include "engine/TimelineModel.h"

#include "engine/CalendarTime.h"
#include "runtime/Log.h"

#include <algorithm>
#include <vector>

namespace Vorlanex {

namespace {

const std::string kSource{"Timeline model"};

struct CalendarDay {
    int year = 0;
    int month = 0; // 1-12
    int day = 0;   // 1-31
};

// Splits t into calendar fields through breakDownTime and leaves out untouched when that fails; tm
// counts years from 1900 and months from 0, hence the offsets below.
bool calendarDay(uint64_t t, CalendarDay& out)
{
    std::tm fields{};
    if (!breakDownTime(t, fields))
        return false;
    out = {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday};
    return true;
}

// Coverages key years on 16 bits: any other year holds no data.
bool coverageYear(int year, uint16_t& out)
{
    // The range check comes before the cast, which would otherwise wrap, e.g. 65536 to 0.
    if (year < 0 || year > 0xFFFF)
        return false;
    out = static_cast<uint16_t>(year);
    return true;
}

// Takes an int so that the coverage's uint16_t years and uint8_t months compare by value with the
// int calendar fields.
template <typename T>
bool contains(const std::vector<T>& values, int value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace

bool TimelineModel::setDatetime(uint64_t t, bool apply)
{
    logMessage(LogLevel::debug, kSource, "set datetime to {} vs {}", t, _current);
    // The fields come from t as passed in, before either mode may replace it; a replaced datetime
    // is not split again.
    CalendarDay before;
    CalendarDay after;
    // A datetime beyond the platform's calendar lies past upper and is refused below.
    if (apply && calendarDay(_current, before) && calendarDay(t, after)) {
        logMessage(LogLevel::debug, kSource, "old: {} {} {} {} --- new: {} {} {} {}", _current, before.year,
                   before.month, before.day, t, after.year, after.month, after.day);
        bool dayChanged = before.day != after.day;
        // Nearest mode runs first, so nearest-in-day mode works on the datetime it may have
        // chosen.
        if (nearestMode) {
            applyNearestMode(t, before.year != after.year, before.month != after.month, dayChanged, after.year,
                             after.month, after.day);
        }
        // nearestInDayPending lets the noon snap act once without a day change;
        // applyNearestInDayMode clears it whether or not it snaps.
        if (nearestInDayMode && (dayChanged || nearestInDayPending))
            applyNearestInDayMode(t);
    }

    // The bounds are checked after the modes: a datetime moved outside [lower, upper) by a
    // callback is refused, though the callbacks have already run and the pending flags are already
    // cleared.
    if (t == _current || t < _lower || t >= _upper) {
        logMessage(LogLevel::debug, "TimelineModel", "Current not changed {} -> [{}, {}, {}]", _current, _lower, t,
                   _upper);
        return false;
    }
    _current = t;
    if (onDatetimeChanged)
        onDatetimeChanged(t);
    return true;
}

void TimelineModel::applyNearestMode(uint64_t& t, bool yearChanged, bool monthChanged, bool dayChanged, int newYear,
                                     int newMonth, int newDay)
{
    logMessage(LogLevel::debug, kSource, "applyNearestMode: {} {} {} {}", t, yearChanged, monthChanged, dayChanged);
    // A pending request asks for data only when it lands on a day that holds none in the union,
    // e.g. a jump to a day no collection covers.
    bool pending = false;
    if (nearestPending) {
        uint16_t year = 0;
        pending = !(coverageYear(newYear, year) && hasDataOn(year, newMonth, newDay));
    }

    EventsCoverage all;
    // Without any coverage, both the year test and the month test stay false, so only a pending
    // request can reach the callback.
    bool covered = combineCoverages("union", all);
    bool intoYearWithData = false;
    if (covered && yearChanged) {
        std::vector<uint16_t> years;
        if (!all.getYears(years))
            logMessage(LogLevel::debug, kSource, "Could not get years from coverage");
        else
            intoYearWithData = contains(years, newYear);
    }
    bool intoMonthWithData = false;
    if (covered && monthChanged) {
        std::vector<uint8_t> months;
        uint16_t year = 0;
        if (!coverageYear(newYear, year) || !all.getMonths(year, months))
            logMessage(LogLevel::debug, kSource, "Could not get months from coverage");
        else
            intoMonthWithData = contains(months, newMonth);
    }

    // The flag is spent by this call even when no callback runs.
    nearestPending = false;
    if ((pending || intoYearWithData || intoMonthWithData) && nearestDataCallback)
        nearestDataCallback(t);
}

void TimelineModel::applyNearestInDayMode(uint64_t& t)
{
    // Cleared first, so a day without data or an empty callback also ends the pending request.
    nearestInDayPending = false;
    CalendarDay day;
    uint16_t year = 0;
    if (!calendarDay(t, day) || !coverageYear(day.year, year) || !hasDataOn(year, day.month, day.day))
        return;
    if (!closestBoundCallback)
        return;
    // The callback gets noon by reference and may replace it; t takes whatever value it leaves.
    uint64_t noon = noonOfDay(t);
    closestBoundCallback(noon);
    t = noon;
}

void TimelineModel::setBounds(uint64_t lower, uint64_t upper)
{
    logMessage(LogLevel::debug, kSource, "set bounds to [{}, {}]", lower, upper);
    // Unchanged bounds are not announced, and the current datetime is not moved into new bounds
    // here.
    if (lower == _lower && upper == _upper)
        return;
    _lower = lower;
    _upper = upper;
    if (onBoundsChanged)
        onBoundsChanged(lower, upper);
}

bool TimelineModel::setTimeframe(uint64_t past, uint64_t future)
{
    logMessage(LogLevel::debug, kSource, "set timeframe to [{}, {}]", past, future);
    // False for an unchanged value, so callers can tell whether listeners were told; setTimestep
    // follows the same rule.
    if (past == _past && future == _future)
        return false;
    _past = past;
    _future = future;
    if (onTimeframeChanged)
        onTimeframeChanged(past, future);
    return true;
}

bool TimelineModel::setTimestep(uint64_t step)
{
    logMessage(LogLevel::debug, kSource, "set timestep to {}", step);
    if (step == _timestep)
        return false;
    _timestep = step;
    if (onTimestepChanged)
        onTimestepChanged(step);
    return true;
}

bool TimelineModel::combineCoverages(const std::string& mode, EventsCoverage& out) const
{
    if (coverages.empty())
        return false;
    // Copies are taken in the key order of the CollectionId map.
    std::vector<EventsCoverage> inOrder;
    inOrder.reserve(coverages.size());
    // A shown collection that holds no granule at all (the user's shapes
    // before any is drawn) says nothing about the days of the others.
    for (const auto& entry : coverages)
        if (!entry.second.years.empty())
            inOrder.push_back(entry.second);
    // When every shown collection is empty, there is no coverage at all, so every data test
    // answers false.
    if (inOrder.empty())
        return false;
    return EventsCoverage::combine(inOrder, mode, out);
}

bool TimelineModel::dayHasData(int16_t year, uint8_t month, uint8_t day) const
{
    // No calendar year before 0 holds data.
    return year >= 0 && hasDataOn(static_cast<uint16_t>(year), month, day);
}

bool TimelineModel::hasDataOn(uint16_t year, int month, int day) const
{
    EventsCoverage all;
    if (!combineCoverages("union", all))
        return false;
    std::vector<uint8_t> days;
    // month is range-checked before the uint8_t cast, since 256 would wrap to 0.
    if (month < 1 || month > 12 || !all.getDays(year, static_cast<uint8_t>(month), days)) {
        logMessage(LogLevel::debug, kSource, "Could not get days from coverage");
        return false;
    }
    return contains(days, day);
}

} // namespace Vorlanex
