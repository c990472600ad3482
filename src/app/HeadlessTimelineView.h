#pragma once

#include "engine/ITimelineView.h"

namespace Vorlanex {

// The timeline's view while the window has no timeline panel: it shows
// nothing and keeps the two nearest-mode toggles, so that the timeline (and
// the control protocol that drives it) works with the configured bounds, time
// frames and time steps.
class HeadlessTimelineView : public ITimelineView {
public:
    bool init(const std::vector<std::string>&, const std::vector<std::string>&, const std::vector<std::string>&,
              const std::vector<std::string>&, uint16_t, uint16_t) override
    {
        return true;
    }
    bool setDatetimeCallback(DatetimeCallback) override { return true; }
    bool setTimeframeCallback(LabelCallback) override { return true; }
    bool setTimestepCallback(LabelCallback) override { return true; }
    bool setPrevCallback(ActionCallback) override { return true; }
    bool setNextCallback(ActionCallback) override { return true; }
    bool setOptionsCallback(ActionCallback) override { return true; }
    bool setCurrent(const std::string&, const std::string&, int32_t, int32_t, int32_t) override { return true; }
    bool setViewDate(uint64_t, uint64_t) override { return true; }
    bool selectTimeframe(const std::string&) override { return true; }
    bool selectTimestep(const std::string&) override { return true; }
    bool setCoverage(const EventsCoverage&) override { return true; }
    bool setUnionCoverage(const EventsCoverage&) override { return true; }
    bool setIntersectionCoverage(const EventsCoverage&) override { return true; }
    bool setNearestMode(bool on) override { return change(_nearest, on); }
    bool setNearestInDayMode(bool on) override { return change(_nearestInDay, on); }
    bool nearestMode() override { return _nearest; }
    bool nearestInDayMode() override { return _nearestInDay; }

private:
    static bool change(bool& toggle, bool on)
    {
        bool changed = toggle != on;
        toggle = on;
        return changed;
    }

    bool _nearest = false;
    bool _nearestInDay = false;
};

} // namespace Vorlanex
