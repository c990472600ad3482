#pragma once

#include "data/Timeframe.h"
#include "data/TimelineCfg.h"
#include "data/Timestep.h"
#include "engine/ITimelineView.h"
#include "engine/TimelineModel.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vorlanex {

// Connects the timeline view to the timeline model: user actions become model
// changes, model changes become view updates, and the application hears of a
// new datetime or time frame through the two callbacks.
//
// No lock, like the model: control requests that reach it from another thread
// must serialise with the main thread.
class Timeline {
public:
    Timeline() = default;
    virtual ~Timeline() = default;
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;

    // Fills the view from the configuration and starts the model at the clock
    // time. Does nothing with a null view.
    void init(ITimelineView* view, const TimelineCfg& cfg);
    // Reads the two nearest toggles of the view into the model.
    void updateOptions();

    ITimelineView* view() const { return _view; }
    // The configured time frames (past, future) and steps by label; the first
    // of several entries with one label is kept.
    const std::map<std::string, std::pair<uint64_t, uint64_t>>& timeframesByLabel() const
    {
        return _timeframesByLabel;
    }
    const std::map<std::string, uint64_t>& timestepsByLabel() const { return _timestepsByLabel; }

    TimelineModel model;
    std::function<void(uint64_t)> datetimeChangedCallback;
    std::function<void(uint64_t, uint64_t)> timeframeChangedCallback;

private:
    void onDatetimeText(const std::string& text, const std::string& origin);
    void onTimeframeLabel(const std::string& label);
    void onTimestepLabel(const std::string& label);
    void onPrev();
    void onNext();

    void showWindow(uint64_t t);
    void datetimeChanged(uint64_t t);
    void timeframeChanged(uint64_t past, uint64_t future);
    void timestepChanged(uint64_t step);
    void coverageChanged();

    ITimelineView* _view = nullptr;
    std::map<std::string, std::pair<uint64_t, uint64_t>> _timeframesByLabel;
    std::map<std::string, uint64_t> _timestepsByLabel;
    // Our own copies: the labels of a time frame or step are looked up in
    // configuration order for the controller's whole life.
    std::vector<Timeframe> _timeframes;
    std::vector<Timestep> _timesteps;
};

} // namespace Vorlanex
