#pragma once

#include "data/EventsCoverage.h"
#include "engine/ITimelineView.h"
#include "ui/NanoguiComponent.h"

#include <cstdint>
#include <string>

namespace nanogui {
class Button;
}

namespace Vorlanex {

class NanoguiButtonBar;
class NanoguiCalendarsTimeline;
class NanoguiDatetimeBox;
class NanoguiDaysList;
class NanoguiMonthsList;

// The band along the bottom of the window where the user picks the current
// datetime, the time frame and the time step, and sees which days hold data:
// a row of controls above a calendar band (the strip of year calendars, the
// months and the days), which the user can fold away. It is the timeline
// controller's view: every user action goes out through the controller's
// callbacks, and it shows what the controller pushes in. Placed by its
// blueprint, it keeps its bottom edge when folded.
class NanoguiTimeline : public ITimelineView, public virtual NanoguiComponent {
public:
    // What the calendar band adds to the timeline's height.
    static constexpr int calendarBandHeight = 86;

    explicit NanoguiTimeline(nanogui::Widget* parent);
    ~NanoguiTimeline() override;

    bool init(const std::vector<std::string>& timeframeLabels, const std::vector<std::string>& timeframeTooltips,
              const std::vector<std::string>& timestepLabels, const std::vector<std::string>& timestepTooltips,
              uint16_t minYear, uint16_t maxYear) override;
    bool setDatetimeCallback(DatetimeCallback callback) override;
    bool setTimeframeCallback(LabelCallback callback) override;
    bool setTimestepCallback(LabelCallback callback) override;
    bool setPrevCallback(ActionCallback callback) override;
    bool setNextCallback(ActionCallback callback) override;
    bool setOptionsCallback(ActionCallback callback) override;
    bool setCurrent(const std::string& date, const std::string& time, int32_t year, int32_t month,
                    int32_t day) override;
    bool setViewDate(uint64_t from, uint64_t to) override;
    bool selectTimeframe(const std::string& label) override;
    bool selectTimestep(const std::string& label) override;
    bool setCoverage(const EventsCoverage& coverage) override;
    bool setUnionCoverage(const EventsCoverage& coverage) override;
    bool setIntersectionCoverage(const EventsCoverage& coverage) override;
    bool setNearestMode(bool on) override;
    bool setNearestInDayMode(bool on) override;
    bool nearestMode() override;
    bool nearestInDayMode() override;

    // Moves the datetime to that month, or year, keeping the day within the
    // month; the calendars and the granule showcase offer them.
    void calendarMonthChange(uint16_t year, uint8_t month);
    void calendarYearChange(uint16_t year);

    // Every click on the band is the timeline's, never the globe's.
    bool mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers) override;
    bool setPosition(int x, int y) override;
    bool setFixedSize(int width, int height) override;
    int extraHeight() override;
    void draw(NVGcontext* ctx) override;

    using nanogui::Widget::setFixedSize;
    using nanogui::Widget::setPosition;

    NanoguiDatetimeBox* datetimeBox() const { return _datetimeBox; }
    NanoguiButtonBar* timeframeBar() const { return _timeframeBar; }
    NanoguiButtonBar* timestepBar() const { return _timestepBar; }
    NanoguiCalendarsTimeline* calendarsTimeline() const { return _calendarsTimeline; }
    NanoguiMonthsList* monthsList() const { return _monthsList; }
    NanoguiDaysList* daysList() const { return _daysList; }
    nanogui::Button* prevButton() const { return _prevButton; }
    nanogui::Button* nextButton() const { return _nextButton; }
    nanogui::Button* nearestButton() const { return _nearestButton; }
    nanogui::Button* nearestInDayButton() const { return _nearestInDayButton; }
    nanogui::Button* calendarButton() const { return _calendarButton; }
    nanogui::Button* panButton() const { return _panButton; }
    bool calendarShown() const;

    // The date and the time window last shown.
    uint16_t year() const { return _year; }
    uint8_t month() const { return _month; }
    uint8_t day() const { return _day; }
    int64_t viewStart() const { return _viewStart; }
    int64_t viewEnd() const { return _viewEnd; }
    const EventsCoverage& coverage() const { return _coverage; }

private:
    void buildControls(const std::vector<std::string>& timeframeLabels,
                       const std::vector<std::string>& timeframeTooltips,
                       const std::vector<std::string>& timestepLabels,
                       const std::vector<std::string>& timestepTooltips);
    void buildCalendars(uint16_t minYear, uint16_t maxYear);
    bool onCommit(const std::string& text);
    // Commits the box's edited text on behalf of a calendar control.
    void commitFrom(const std::string& origin);
    void onMonthButton(uint8_t month);
    void onDayButton(uint8_t day);
    void onFold(bool shown);
    void onPan();
    // The strip, then the lists, follow the date and window last shown.
    void showDate();
    void markLists();

    DatetimeCallback _datetimeCallback;
    LabelCallback _timeframeCallback;
    LabelCallback _timestepCallback;
    ActionCallback _prevCallback;
    ActionCallback _nextCallback;
    ActionCallback _optionsCallback;
    NanoguiDatetimeBox* _datetimeBox = nullptr;
    NanoguiButtonBar* _timeframeBar = nullptr;
    NanoguiButtonBar* _timestepBar = nullptr;
    NanoguiCalendarsTimeline* _calendarsTimeline = nullptr;
    NanoguiMonthsList* _monthsList = nullptr;
    NanoguiDaysList* _daysList = nullptr;
    nanogui::Button* _nearestButton = nullptr;
    nanogui::Button* _nearestInDayButton = nullptr;
    nanogui::Button* _panButton = nullptr;
    nanogui::Button* _calendarButton = nullptr;
    nanogui::Button* _prevButton = nullptr;
    nanogui::Button* _nextButton = nullptr;
    EventsCoverage _coverage;
    EventsCoverage _unionCoverage;
    EventsCoverage _intersectionCoverage;
    uint16_t _year = 1970;
    uint8_t _month = 1;
    uint8_t _day = 1;
    int64_t _viewStart = 0;
    int64_t _viewEnd = 0;
    std::string _originButton;
};

} // namespace Vorlanex
