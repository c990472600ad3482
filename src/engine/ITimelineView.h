#pragma once

#include "data/EventsCoverage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Vorlanex {

// What the timeline controller needs of its view. The view reports user
// actions through the callbacks it is handed and shows what the controller
// pushes into it.
class ITimelineView {
public:
    // (datetime text "%Y-%m-%d %H:%M:%S", origin): the origin is "yearButton",
    // "monthButton" or "dayButton" for a date chosen in the calendars.
    using DatetimeCallback = std::function<void(const std::string&, const std::string&)>;
    using LabelCallback = std::function<void(const std::string&)>;
    using ActionCallback = std::function<void()>;

    virtual ~ITimelineView() = default;

    // Builds the time bar from the configured labels and tooltips, in
    // configuration order, and the year bounds.
    virtual bool init(const std::vector<std::string>& timeframeLabels,
                      const std::vector<std::string>& timeframeTooltips,
                      const std::vector<std::string>& timestepLabels,
                      const std::vector<std::string>& timestepTooltips, uint16_t minYear, uint16_t maxYear) = 0;

    virtual bool setDatetimeCallback(DatetimeCallback callback) = 0;
    virtual bool setTimeframeCallback(LabelCallback callback) = 0;
    virtual bool setTimestepCallback(LabelCallback callback) = 0;
    virtual bool setPrevCallback(ActionCallback callback) = 0;
    virtual bool setNextCallback(ActionCallback callback) = 0;
    // Fired when either nearest toggle changes by hand.
    virtual bool setOptionsCallback(ActionCallback callback) = 0;

    virtual bool setCurrent(const std::string& date, const std::string& time, int32_t year, int32_t month,
                            int32_t day) = 0;
    // The time window around the current datetime.
    virtual bool setViewDate(uint64_t from, uint64_t to) = 0;
    // Push the button of that label; false when none matches.
    virtual bool selectTimeframe(const std::string& label) = 0;
    virtual bool selectTimestep(const std::string& label) = 0;

    // Days with data offered by the date pickers.
    virtual bool setCoverage(const EventsCoverage& coverage) = 0;
    // Days with data in any rendered collection.
    virtual bool setUnionCoverage(const EventsCoverage& coverage) = 0;
    // Days with data in every rendered collection.
    virtual bool setIntersectionCoverage(const EventsCoverage& coverage) = 0;

    // Set a toggle without firing the options callback; true when it changed.
    virtual bool setNearestMode(bool on) = 0;
    virtual bool setNearestInDayMode(bool on) = 0;
    virtual bool nearestMode() = 0;
    virtual bool nearestInDayMode() = 0;
};

} // namespace Vorlanex
