#pragma once

#include "data/CollectionId.h"
#include "data/EventsCoverage.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>

namespace Vorlanex {

// The timeline's state: the current datetime inside its bounds, the time frame,
// the time step, the data times around the current datetime, the two nearest
// modes and the days that hold data per rendered collection. Every change is
// announced through the callbacks; an empty callback is skipped.
//
// No lock: whoever reaches the model from another thread than the main one (the
// control requests) must serialise with it.
class TimelineModel {
public:
    // The time step before any is chosen: Prev and Next do not move with it.
    static constexpr uint64_t noTimestep = std::numeric_limits<uint64_t>::max();

    TimelineModel() = default;
    virtual ~TimelineModel() = default;
    TimelineModel(const TimelineModel&) = delete;
    TimelineModel& operator=(const TimelineModel&) = delete;

    // Moves the current datetime to t, first through the nearest modes when
    // apply is set. False when t equals the current datetime or lies outside
    // [lower, upper); nothing is announced then.
    bool setDatetime(uint64_t t, bool apply);
    void setBounds(uint64_t lower, uint64_t upper);
    bool setTimeframe(uint64_t past, uint64_t future);
    bool setTimestep(uint64_t step);

    // Combines by mode, "union" or "intersection", the coverages of the
    // collections that hold some granule; false with none or another mode.
    bool combineCoverages(const std::string& mode, EventsCoverage& out) const;
    // Whether some rendered collection holds data on that day.
    bool dayHasData(int16_t year, uint8_t month, uint8_t day) const;

    uint64_t current() const { return _current; }
    uint64_t lower() const { return _lower; }
    uint64_t upper() const { return _upper; }
    uint64_t past() const { return _past; }
    uint64_t future() const { return _future; }
    uint64_t timestep() const { return _timestep; }

    std::function<void(uint64_t)> onDatetimeChanged;
    std::function<void(uint64_t, uint64_t)> onBoundsChanged;
    std::function<void(uint64_t, uint64_t)> onTimeframeChanged;
    std::function<void(uint64_t)> onTimestepChanged;
    std::function<void()> onCoverageChanged;
    // Both may replace the datetime they are handed; the model goes on with it.
    std::function<void(uint64_t&)> nearestDataCallback;
    std::function<void(uint64_t&)> closestBoundCallback;

    // Written by the application after each datetime change.
    uint64_t previousData = 0;
    uint64_t nextData = 0;
    bool nearestInDayMode = false;
    bool nearestMode = false;
    // Make the modes act at the next datetime change even when the calendar
    // fields they watch did not change.
    bool nearestPending = false;
    bool nearestInDayPending = false;
    std::map<CollectionId, EventsCoverage> coverages;

private:
    void applyNearestMode(uint64_t& t, bool yearChanged, bool monthChanged, bool dayChanged, int newYear,
                          int newMonth, int newDay);
    void applyNearestInDayMode(uint64_t& t);
    bool hasDataOn(uint16_t year, int month, int day) const;

    uint64_t _current = 0;
    uint64_t _lower = 0;
    uint64_t _upper = 0;
    uint64_t _past = 0;
    uint64_t _future = 0;
    uint64_t _timestep = noTimestep;
};

} // namespace Vorlanex
