/*
 * Records what a timeline controller shows and plays the user's actions back through the callbacks
 * it installed. Each show call appends to a history vector, so tests can check the whole sequence
 * as well as the last value. Action methods call the stored std::function directly, so the
 * controller must install its callbacks first; an empty one throws std::bad_function_call. The
 * nearest-mode flags are shared by the setters, the getters and the click methods.
 */
#pragma once

#include "engine/ITimelineView.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Vorlanex::TestSupport {

// Records what the controller shows and plays the user's actions back through
// the callbacks the controller installed.
class FakeTimelineView : public ITimelineView {
public:
    struct Shown {
        std::string date;
        std::string time;
        int32_t year = 0;
        int32_t month = 0;
        int32_t day = 0;
    };

    // Counts calls, so a test can check that initialisation happens once.
    bool init(const std::vector<std::string>& frameLabels, const std::vector<std::string>& frameTooltips,
              const std::vector<std::string>& stepLabels, const std::vector<std::string>& stepTooltips,
              uint16_t minYear, uint16_t maxYear) override
    {
        ++initCalls;
        timeframeLabels = frameLabels;
        timeframeTooltips = frameTooltips;
        timestepLabels = stepLabels;
        timestepTooltips = stepTooltips;
        years = {minYear, maxYear};
        return true;
    }

    bool setDatetimeCallback(DatetimeCallback callback) override { return store(datetimeCallback, callback); }
    bool setTimeframeCallback(LabelCallback callback) override { return store(timeframeCallback, callback); }
    bool setTimestepCallback(LabelCallback callback) override { return store(timestepCallback, callback); }
    bool setPrevCallback(ActionCallback callback) override { return store(prevCallback, callback); }
    bool setNextCallback(ActionCallback callback) override { return store(nextCallback, callback); }
    bool setOptionsCallback(ActionCallback callback) override { return store(optionsCallback, callback); }

    // Appends rather than overwrites, so repeated updates remain visible.
    bool setCurrent(const std::string& date, const std::string& time, int32_t year, int32_t month,
                    int32_t day) override
    {
        shown.push_back({date, time, year, month, day});
        return true;
    }
    bool setViewDate(uint64_t from, uint64_t to) override
    {
        windows.emplace_back(from, to);
        return true;
    }
    bool selectTimeframe(const std::string& label) override
    {
        selectedTimeframes.push_back(label);
        return true;
    }
    bool selectTimestep(const std::string& label) override
    {
        selectedTimesteps.push_back(label);
        return true;
    }
    bool setCoverage(const EventsCoverage& coverage) override
    {
        pickerCoverage = coverage;
        return true;
    }
    bool setUnionCoverage(const EventsCoverage& coverage) override
    {
        unionCoverage = coverage;
        ++unionCalls;
        return true;
    }
    bool setIntersectionCoverage(const EventsCoverage& coverage) override
    {
        intersectionCoverage = coverage;
        return true;
    }
    // Return whether the mode changed.
    bool setNearestMode(bool on) override { return toggle(nearest, on); }
    bool setNearestInDayMode(bool on) override { return toggle(nearestInDay, on); }
    bool nearestMode() override { return nearest; }
    bool nearestInDayMode() override { return nearestInDay; }

    // The user's actions.
    void commit(const std::string& text, const std::string& origin = {}) { datetimeCallback(text, origin); }
    void pushTimeframe(const std::string& label) { timeframeCallback(label); }
    void pushTimestep(const std::string& label) { timestepCallback(label); }
    void prev() { prevCallback(); }
    void next() { nextCallback(); }
    void clickNearest(bool on)
    {
        // The state is set before the callback runs, so a controller reading nearestMode inside it
        // sees the new value.
        nearest = on;
        optionsCallback();
    }
    void clickNearestInDay(bool on)
    {
        nearestInDay = on;
        optionsCallback();
    }

    int initCalls = 0;
    std::vector<std::string> timeframeLabels, timeframeTooltips, timestepLabels, timestepTooltips;
    std::pair<uint16_t, uint16_t> years;
    DatetimeCallback datetimeCallback;
    LabelCallback timeframeCallback, timestepCallback;
    ActionCallback prevCallback, nextCallback, optionsCallback;
    std::vector<Shown> shown;
    std::vector<std::pair<uint64_t, uint64_t>> windows;
    std::vector<std::string> selectedTimeframes, selectedTimesteps;
    EventsCoverage pickerCoverage, unionCoverage, intersectionCoverage;
    int unionCalls = 0;
    bool nearest = false;
    bool nearestInDay = false;

private:
    // Moves out of the setter's by-value parameter, leaving it empty.
    template <typename Callback>
    static bool store(Callback& slot, Callback& callback)
    {
        slot = std::move(callback);
        return true;
    }
    static bool toggle(bool& state, bool on)
    {
        bool changed = state != on;
        state = on;
        return changed;
    }
};

} // namespace Vorlanex::TestSupport
