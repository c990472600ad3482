/*
 * Connects the timeline view to its model. init turns the configured years into bounds, registers
 * the labelled timeframes and timesteps, and installs callbacks both ways, then sets the clock
 * time and the default frame and step. View events become model calls, and the model's
 * notifications come back through datetimeChanged, timeframeChanged, timestepChanged and
 * coverageChanged, which update the view. Datetimes are unsigned and saturate instead of wrapping.
 */
#include "engine/Timeline.h"

#include "data/TimestampText.h"
#include "engine/CalendarTime.h"
#include "runtime/Log.h"

#include <algorithm>
#include <ctime>
#include <limits>

namespace Vorlanex {

namespace {

const std::string kSource{"Timeline"};
const std::string kModelSource{"Timeline model"};

// Datetimes never wrap around: they stop at either end of the 64-bit range.
uint64_t saturatedMinus(uint64_t t, uint64_t offset)
{
    return t > offset ? t - offset : 0;
}

// For example, t = max - 5 with offset 10 gives max, since 10 > 5.
uint64_t saturatedPlus(uint64_t t, uint64_t offset)
{
    constexpr uint64_t last = std::numeric_limits<uint64_t>::max();
    return offset > last - t ? last : t + offset;
}

uint64_t clampedToEpoch(int64_t seconds)
{
    return seconds < 0 ? 0 : static_cast<uint64_t>(seconds);
}

struct DatetimeText {
    std::string date;
    std::string time;
    uint32_t year = 0;
    uint32_t month = 0;
    uint32_t day = 0;
};

DatetimeText textOf(uint64_t t)
{
    DatetimeText out;
    timestampToText(t, out.date, out.time, out.year, out.month, out.day);
    return out;
}

void show(ITimelineView& view, const DatetimeText& shown)
{
    view.setCurrent(shown.date, shown.time, static_cast<int32_t>(shown.year), static_cast<int32_t>(shown.month),
                    static_cast<int32_t>(shown.day));
}

} // namespace

void Timeline::init(ITimelineView* view, const TimelineCfg& cfg)
{
    // A null view leaves the model without bounds or callbacks, and no handler is installed.
    if (view == nullptr)
        return;

    // Years before 1970 start the timeline at its epoch.
    uint64_t lower = clampedToEpoch(startOfYear(cfg.minYear));
    // upper is the start of the year after maxYear, so maxYear is included whole: minYear 2000 and
    // maxYear 2001 give [start of 2000, start of 2002).
    uint64_t upper = clampedToEpoch(startOfYear(static_cast<int>(cfg.maxYear) + 1));
    if (lower >= upper)
        logMessage(LogLevel::error, kSource, "The years {} to {} leave no datetime to show", cfg.minYear, cfg.maxYear);

    _timeframes = cfg.timeframes;
    _timesteps = cfg.timesteps;
    std::vector<std::string> frameLabels, frameTooltips, stepLabels, stepTooltips;
    for (const auto& frame : _timeframes) {
        // try_emplace keeps the first entry of a repeated label, while the view still lists every
        // configured label.
        _timeframesByLabel.try_emplace(frame.label, frame.past, frame.future);
        frameLabels.push_back(frame.label);
        frameTooltips.push_back(frame.tooltip);
    }
    for (const auto& step : _timesteps) {
        _timestepsByLabel.try_emplace(step.label, step.step);
        stepLabels.push_back(step.label);
        stepTooltips.push_back(step.tooltip);
    }
    view->init(frameLabels, frameTooltips, stepLabels, stepTooltips, cfg.minYear, cfg.maxYear);
    // _view is set only after the null check, and the handlers below use it unchecked through the
    // callbacks installed after this line.
    _view = view;

    _view->setDatetimeCallback(
        [this](const std::string& text, const std::string& origin) { onDatetimeText(text, origin); });
    _view->setTimeframeCallback([this](const std::string& label) { onTimeframeLabel(label); });
    _view->setTimestepCallback([this](const std::string& label) { onTimestepLabel(label); });
    _view->setPrevCallback([this] { onPrev(); });
    _view->setNextCallback([this] { onNext(); });
    _view->setOptionsCallback([this] { updateOptions(); });

    model.setBounds(lower, upper);

    // Model callbacks are installed before the first datetime and the default frame and step are
    // set, so whatever the model reports for them reaches the view.
    model.onDatetimeChanged = [this](uint64_t t) { datetimeChanged(t); };
    model.onBoundsChanged = [](uint64_t, uint64_t) {};
    model.onTimeframeChanged = [this](uint64_t past, uint64_t future) { timeframeChanged(past, future); };
    model.onTimestepChanged = [this](uint64_t step) { timestepChanged(step); };
    model.onCoverageChanged = [this] { coverageChanged(); };

    // A clock outside the bounds is refused: the model keeps 0 until the
    // application sets a datetime clamped into them.
    model.setDatetime(clampedToEpoch(static_cast<int64_t>(std::time(nullptr))), false);

    // A configured default label wins, and without one the first configured entry is used; with no
    // entries nothing is selected here.
    if (!cfg.defaultTimespan.empty())
        onTimeframeLabel(cfg.defaultTimespan);
    else if (!_timeframes.empty())
        onTimeframeLabel(_timeframes.front().label);
    if (!cfg.defaultTimestep.empty())
        onTimestepLabel(cfg.defaultTimestep);
    else if (!_timesteps.empty())
        onTimestepLabel(_timesteps.front().label);

    // The view's modes are set first, so updateOptions reads them back and copies any difference
    // into the model.
    _view->setNearestMode(cfg.useNearestMode);
    _view->setNearestInDayMode(cfg.useNearestInDayMode);
    updateOptions();
}

void Timeline::updateOptions()
{
    if (_view == nullptr) {
        logMessage(LogLevel::debug, kSource, "Update options: {} {}", model.nearestInDayMode, model.nearestMode);
        return;
    }
    bool inDay = _view->nearestInDayMode();
    bool nearest = _view->nearestMode();
    bool changed = false;
    // Pending flags are raised when a mode turns on and are never lowered here.
    if (inDay != model.nearestInDayMode) {
        model.nearestInDayMode = inDay;
        model.nearestInDayPending = model.nearestInDayPending || inDay;
        changed = true;
    }
    if (nearest != model.nearestMode) {
        model.nearestMode = nearest;
        model.nearestPending = model.nearestPending || nearest;
        changed = true;
    }
    if (changed) {
        model.setDatetime(model.current(), true);
        // Refresh the view and the application even when the datetime stayed.
        if (model.onDatetimeChanged)
            model.onDatetimeChanged(model.current());
    }
    logMessage(LogLevel::debug, kSource, "Update options: {} {}", inDay, nearest);
}

void Timeline::onDatetimeText(const std::string& text, const std::string& origin)
{
    // Fields the text does not give stay zero, as for any other datetime.
    std::tm fields{};
    strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &fields);
    int64_t t = calendarSeconds(fields);
    logMessage(LogLevel::debug, kSource, "Parsed day/hour for {}: {}/{} {}", text, fields.tm_mday, fields.tm_hour, t);
    // Only the year, month and day buttons pass true: "2020-05-17 00:00:00" from "dayButton" is
    // set with true, and the same text from elsewhere is set with false.
    bool apply = origin == "yearButton" || origin == "monthButton" || origin == "dayButton";
    // A datetime before 1970 is outside every timeline: refused like one past its bounds.
    if (t >= 0 && model.setDatetime(static_cast<uint64_t>(t), apply))
        return;
    // Reached only when the datetime is refused: the view shows the model's current datetime
    // again, dropping the text.
    show(*_view, textOf(model.current()));
}

void Timeline::onTimeframeLabel(const std::string& label)
{
    // An unknown label gives the frame (0, 0) without joining the configured ones.
    auto found = _timeframesByLabel.find(label);
    if (found == _timeframesByLabel.end())
        model.setTimeframe(0, 0);
    else
        model.setTimeframe(found->second.first, found->second.second);
}

void Timeline::onTimestepLabel(const std::string& label)
{
    // An unknown label gives step 0, which onPrev and onNext treat as a jump to the neighbouring
    // data datetime.
    auto found = _timestepsByLabel.find(label);
    model.setTimestep(found == _timestepsByLabel.end() ? 0 : found->second);
}

void Timeline::onPrev()
{
    uint64_t step = model.timestep();
    uint64_t target = model.current();
    // With noTimestep the datetime stays and only the log runs.
    if (step != TimelineModel::noTimestep) {
        target = step != 0 ? saturatedMinus(model.current(), step) : model.previousData;
        // For example, current 100 and step 60 give 40, and with lower at 50 the target becomes
        // 50. A step above current saturates to 0 before the clamp.
        target = std::max(target, model.lower());
        model.setDatetime(target, false);
    }
    logMessage(LogLevel::debug, kModelSource, "go to prev: {} {} {} => {}", model.current(), model.previousData,
               model.lower(), target);
}

void Timeline::onNext()
{
    uint64_t step = model.timestep();
    uint64_t target = model.current();
    if (step != TimelineModel::noTimestep) {
        target = step != 0 ? saturatedPlus(model.current(), step) : model.nextData;
        // upper is exclusive: a target clamped to it is refused.
        target = std::min(target, model.upper());
        model.setDatetime(target, false);
    }
    logMessage(LogLevel::debug, kModelSource, "go to next: {} {} {} => {}", model.current(), model.nextData,
               model.upper(), target);
}

void Timeline::showWindow(uint64_t t)
{
    // The shown window is [t - past, t + future] with each end saturated: t 100 with past 300
    // starts at 0.
    _view->setViewDate(saturatedMinus(t, model.past()), saturatedPlus(t, model.future()));
}

void Timeline::datetimeChanged(uint64_t t)
{
    DatetimeText shown = textOf(t);
    logMessage(LogLevel::debug, kSource, "set view date to {} {}", shown.date, shown.time);
    show(*_view, shown);
    showWindow(t);
    if (datetimeChangedCallback)
        datetimeChangedCallback(t);
}

void Timeline::timeframeChanged(uint64_t past, uint64_t future)
{
    auto found = std::find_if(_timeframes.begin(), _timeframes.end(), [&](const Timeframe& frame) {
        return frame.past == past && frame.future == future;
    });
    // Offsets that no configured frame has, such as (0, 0) from an unknown label when no frame is
    // (0, 0), only log and leave the view's window as it was. The application callback still runs.
    if (found != _timeframes.end()) {
        _view->selectTimeframe(found->label);
        showWindow(model.current());
    } else {
        logMessage(LogLevel::error, kSource, "Timeframe with offsets [-{}, {}] could not be found", past, future);
    }
    if (timeframeChangedCallback)
        timeframeChangedCallback(past, future);
}

void Timeline::timestepChanged(uint64_t step)
{
    auto found = std::find_if(_timesteps.begin(), _timesteps.end(),
                              [&](const Timestep& configured) { return configured.step == step; });
    // No application callback is called for a timestep change.
    if (found != _timesteps.end())
        _view->selectTimestep(found->label);
    else
        logMessage(LogLevel::error, kSource, "Timestep with value {} could not be found", step);
}

void Timeline::coverageChanged()
{
    EventsCoverage united;
    // A combination that fails is replaced by an empty coverage, whatever combineCoverages left in
    // it.
    if (!model.combineCoverages("union", united))
        united = EventsCoverage{};
    _view->setCoverage(united);
    _view->setUnionCoverage(united);
    EventsCoverage intersected;
    if (!model.combineCoverages("intersection", intersected))
        intersected = EventsCoverage{};
    _view->setIntersectionCoverage(intersected);
}

} // namespace Vorlanex
