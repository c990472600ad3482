/*
 * Builds and drives the time panel: a row of controls (timespan and step bars, Prev/Next, the
 * datetime box, the nearest-granule toggles, the calendar fold and pan buttons) above a band
 * holding the calendars timeline, the month buttons and the day buttons. init must run once before
 * any setter can reach the widgets, and every setter checks for widgets that do not exist yet. A
 * calendar, month or day click edits the box's text, then commits it through commitFrom, and
 * onCommit passes the text and the clicked control's origin to the controller. The controller
 * sends state back through setCurrent, setViewDate and the coverage setters, which update the
 * marks shown in the band.
 */
#include "ui/views/NanoguiTimeline.h"

#include "runtime/Log.h"
#include "ui/views/CoverageColors.h"
#include "ui/views/NanoguiCalendarsTimeline.h"
#include "ui/views/NanoguiDaysList.h"
#include "ui/views/NanoguiMonthsList.h"
#include "ui/widgets/CalendarDays.h"
#include "ui/widgets/NanoguiButtonBar.h"
#include "ui/widgets/NanoguiDatetimeBox.h"
#include "ui/widgets/NanoguiFlatButton.h"

#include <nanogui/button.h>
#include <nanogui/entypo.h>
#include <nanogui/label.h>
#include <nanogui/layout.h>
#include <nanogui/opengl.h>

#include <algorithm>
#include <limits>

namespace Vorlanex {

namespace {

const std::string kSource{"Timeline"};
const std::string kUISource{"Timeline UI"};
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

nanogui::Widget* box(nanogui::Widget* parent, nanogui::Orientation orientation, nanogui::Alignment alignment,
                     int margin, int spacing)
{
    auto* widget = new nanogui::Widget(parent);
    widget->setLayout(new nanogui::BoxLayout(orientation, alignment, margin, spacing));
    return widget;
}

// Sets the toggle or normal behaviour through the flags given by the caller.
nanogui::Button* iconButton(nanogui::Widget* parent, int icon, const std::string& tooltip, int flags)
{
    auto* button = new nanogui::Button(parent, "", icon);
    button->setFlags(flags);
    button->setTooltip(tooltip);
    button->setFixedSize({24, 18});
    button->setFontSize(20);
    return button;
}

// A whole text of decimal digits, as long as it stays a plausible calendar number.
bool readNumber(const std::string& text, int& value)
{
    if (text.empty() || text.size() > 5)
        return false;
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    value = number;
    return true;
}

// The year of a "year-month-day ..." text.
bool readYear(const std::string& text, int& year)
{
    // With no dash, the whole text is read; "2015-07-28 12:45:38" gives "2015", so 2015.
    return readNumber(text.substr(0, text.find('-')), year);
}

// The month of a "year-month-day ..." text.
bool readMonth(const std::string& text, int& month)
{
    // For "2015-07-28 12:45:38" the first dash is at index 4 and the next at 7, so the length is 2
    // and "07" gives 7; with only one dash, the rest of the text after it is read.
    const size_t dash = text.find('-');
    if (dash == std::string::npos)
        return false;
    const size_t next = text.find('-', dash + 1);
    const size_t length = next == std::string::npos ? std::string::npos : next - dash - 1;
    return readNumber(text.substr(dash + 1, length), month);
}

// Seconds as the window holds them; later than any calendar reads as the end of time.
int64_t toWindow(uint64_t seconds)
{
    // The greatest int64_t, as an unsigned value, so that the comparison stays unsigned.
    constexpr auto last = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    return static_cast<int64_t>(std::min(seconds, last));
}

// Pushes the buttons whose caption equals the label and releases all the others; returns false
// when none matched, which leaves the whole bar released.
bool select(NanoguiButtonBar* bar, const std::string& label)
{
    if (bar == nullptr)
        return false;
    bool matched = false;
    for (nanogui::Button* button : bar->buttons()) {
        const bool match = button->caption() == label;
        button->setPushed(match);
        matched = matched || match;
    }
    return matched;
}

bool setToggle(nanogui::Button* button, bool on)
{
    // Returns false when the button does not exist yet or is already in the asked state, so true
    // means it actually changed.
    if (button == nullptr || button->pushed() == on)
        return false;
    button->setPushed(on);
    return true;
}

void setBorder(NanoguiFlatButton* button, const nanogui::Color& color)
{
    // Sets the color only when it differs from the current border.
    if (button != nullptr && button->borderColor() != color)
        button->setBorderColor(color);
}

// Years above what Year can hold are dropped, not wrapped; for int16_t, any year above 32767.
template <typename Year>
void yearsOf(const EventsCoverage& coverage, std::vector<Year>& out)
{
    std::vector<uint16_t> years;
    coverage.getYears(years);
    for (uint16_t year : years)
        if (year <= std::numeric_limits<Year>::max())
            out.push_back(static_cast<Year>(year));
}

} // namespace

NanoguiTimeline::NanoguiTimeline(nanogui::Widget* parent) : nanogui::Widget(parent), NanoguiComponent(parent) {}

NanoguiTimeline::~NanoguiTimeline() = default;

bool NanoguiTimeline::init(const std::vector<std::string>& timeframeLabels,
                           const std::vector<std::string>& timeframeTooltips,
                           const std::vector<std::string>& timestepLabels,
                           const std::vector<std::string>& timestepTooltips, uint16_t minYear, uint16_t maxYear)
{
    // Built once: the controller gives its configuration at start-up.
    if (_datetimeBox != nullptr)
        return false;
    // The order matters: buildCalendars and setYearBounds below use widgets created by
    // buildControls.
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Fill, 0, 0));
    buildControls(timeframeLabels, timeframeTooltips, timestepLabels, timestepTooltips);
    buildCalendars(minYear, maxYear);
    // A year the timeline cannot show is refused as it is typed.
    _datetimeBox->setYearBounds(static_cast<int16_t>(std::min<uint16_t>(minYear, 32767)),
                                static_cast<int16_t>(std::min<uint16_t>(maxYear, 32767)));
    requestLayout();
    return true;
}

void NanoguiTimeline::buildControls(const std::vector<std::string>& timeframeLabels,
                                    const std::vector<std::string>& timeframeTooltips,
                                    const std::vector<std::string>& timestepLabels,
                                    const std::vector<std::string>& timestepTooltips)
{
    using nanogui::Alignment;
    using nanogui::Orientation;
    nanogui::Widget* row = box(this, Orientation::Horizontal, Alignment::Middle, 2, 30);

    nanogui::Widget* frames = box(row, Orientation::Vertical, Alignment::Middle, 1, 2);
    auto* timespan = new nanogui::Label(frames, "Timespan", "sans-bold", 14);
    timespan->setTooltip("Change the size of the time window that data must intersect to be visible");
    _timeframeBar = new NanoguiButtonBar(frames);
    _timeframeBar->init(timeframeLabels, timeframeTooltips, {20, 20});
    // With no controller callback set, the bar changes only its own pushed state.
    _timeframeBar->setCallback([this](const std::string& label) {
        if (_timeframeCallback)
            _timeframeCallback(label);
    });

    nanogui::Widget* steps = box(row, Orientation::Vertical, Alignment::Middle, 1, 2);
    nanogui::Widget* move = box(steps, Orientation::Horizontal, Alignment::Middle, 0, 0);
    new nanogui::Label(move, "Move to ", "sans-bold", 14);
    _prevButton = new nanogui::Button(move, "Prev", ENTYPO_ICON_TRIANGLE_LEFT);
    _prevButton->setIconPosition(nanogui::Button::IconPosition::LeftCentered);
    _prevButton->setFixedSize({51, 18});
    _prevButton->setFontSize(14);
    _prevButton->setCallback([this] {
        if (_prevCallback)
            _prevCallback();
    });
    _nextButton = new nanogui::Button(move, "Next", ENTYPO_ICON_TRIANGLE_RIGHT);
    _nextButton->setIconPosition(nanogui::Button::IconPosition::RightCentered);
    _nextButton->setFixedSize({51, 18});
    _nextButton->setFontSize(14);
    _nextButton->setCallback([this] {
        if (_nextCallback)
            _nextCallback();
    });
    _timestepBar = new NanoguiButtonBar(steps);
    _timestepBar->init(timestepLabels, timestepTooltips, {40, 20});
    _timestepBar->setCallback([this](const std::string& label) {
        if (_timestepCallback)
            _timestepCallback(label);
    });

    // A starting datetime, shown until the first setCurrent replaces it.
    _datetimeBox = new NanoguiDatetimeBox(row, 2015, 7, 28, 12, 45, 38);
    _datetimeBox->setFontSize(18);
    _datetimeBox->setFixedSize({180, 30});
    // onCommit always accepts, so the box keeps whatever was committed.
    _datetimeBox->setCallback([this](const std::string& text) { return onCommit(text); });
    // The pickers offer the periods that hold some data, and flag those where
    // every shown collection has data.
    _datetimeBox->setYearsProvider([this](std::vector<int16_t>& years, std::vector<int16_t>& withData) {
        years.clear();
        withData.clear();
        logMessage(LogLevel::debug, kSource, "grab years");
        // All years with data go in `years`; `withData` gets only the years from the intersection
        // coverage.
        yearsOf(_coverage, years);
        yearsOf(_intersectionCoverage, withData);
    });
    _datetimeBox->setMonthsProvider(
        [this](std::vector<uint8_t>& months, std::vector<uint8_t>& withData, int16_t year) {
            months.clear();
            withData.clear();
            logMessage(LogLevel::debug, kSource, "grab months for year {}", year);
            // A negative year has no coverage, so both lists stay empty.
            if (year < 0)
                return;
            _coverage.getMonths(static_cast<uint16_t>(year), months);
            _intersectionCoverage.getMonths(static_cast<uint16_t>(year), withData);
        });
    _datetimeBox->setDaysProvider(
        [this](std::vector<uint8_t>& days, std::vector<uint8_t>& withData, int16_t year, uint8_t month) {
            days.clear();
            withData.clear();
            logMessage(LogLevel::debug, kSource, "grab days for year {} month {}", year, month);
            if (year < 0)
                return;
            _coverage.getDays(static_cast<uint16_t>(year), month, days);
            _intersectionCoverage.getDays(static_cast<uint16_t>(year), month, withData);
        });

    // Both toggles share this callback, which ignores the new state; the controller reads it back
    // through nearestMode and nearestInDayMode.
    auto options = [this](bool) {
        if (_optionsCallback)
            _optionsCallback();
    };
    _nearestInDayButton = iconButton(row, ENTYPO_ICON_HAIR_CROSS,
                                     "Set the time so that there is a granule to display while staying as close as "
                                     "possible to noon for the selected day.",
                                     nanogui::Button::ToggleButton);
    _nearestInDayButton->setChangeCallback(options);
    _nearestButton = iconButton(row, ENTYPO_ICON_ADJUST,
                                "Select the closest datetime for which there is a granule to display.",
                                nanogui::Button::ToggleButton);
    _nearestButton->setChangeCallback(options);

    nanogui::Widget* fold = box(row, Orientation::Vertical, Alignment::Middle, 0, 0);
    _calendarButton = iconButton(fold, ENTYPO_ICON_CALENDAR, "Toggle calendar view", nanogui::Button::ToggleButton);
    // The band starts unfolded, matching calendarShown.
    _calendarButton->setPushed(true);
    _calendarButton->setChangeCallback([this](bool shown) { onFold(shown); });

    _panButton = iconButton(row, ENTYPO_ICON_ALIGN_HORIZONTAL_MIDDLE,
                            "Pan the calendars view so that the selected year is visible",
                            nanogui::Button::NormalButton);
    // Shown only while the calendars report, through visibilityCallback, that the current year is
    // out of view.
    _panButton->setVisible(false);
    _panButton->setCallback([this] { onPan(); });
}

void NanoguiTimeline::buildCalendars(uint16_t minYear, uint16_t maxYear)
{
    nanogui::Widget* band = box(this, nanogui::Orientation::Vertical, nanogui::Alignment::Fill, 2, 2);

    _calendarsTimeline = new NanoguiCalendarsTimeline(band);
    _calendarsTimeline->setYearBounds(minYear, maxYear);
    _calendarsTimeline->yearCallback = [this](uint16_t year) { calendarYearChange(year); };
    _calendarsTimeline->monthCallback = [this](uint16_t year, uint8_t month) { calendarMonthChange(year, month); };
    _calendarsTimeline->visibilityCallback = [this](bool visible) {
        _panButton->setVisible(!visible);
        requestLayout();
    };

    _monthsList = new NanoguiMonthsList(band);
    // Month numbers run from 1 to 12 and index the names as month - 1.
    for (uint8_t month = 1; month <= 12; ++month)
        _monthsList->initMonth(kMonthNames[month - 1], month);
    _monthsList->monthCallback = [this](uint8_t month) { onMonthButton(month); };

    _daysList = new NanoguiDaysList(band);
    _daysList->dayCallback = [this](uint8_t day) { onDayButton(day); };

    // A size given before the widgets existed.
    if (mFixedSize.x() != 0) {
        _calendarsTimeline->setFixedWidth(mFixedSize.x());
        _monthsList->setFixedWidth(mFixedSize.x());
        _daysList->setFixedWidth(mFixedSize.x());
    }
}

bool NanoguiTimeline::setDatetimeCallback(DatetimeCallback callback)
{
    _datetimeCallback = std::move(callback);
    return true;
}

bool NanoguiTimeline::setTimeframeCallback(LabelCallback callback)
{
    _timeframeCallback = std::move(callback);
    return true;
}

bool NanoguiTimeline::setTimestepCallback(LabelCallback callback)
{
    _timestepCallback = std::move(callback);
    return true;
}

bool NanoguiTimeline::setPrevCallback(ActionCallback callback)
{
    _prevCallback = std::move(callback);
    return true;
}

bool NanoguiTimeline::setNextCallback(ActionCallback callback)
{
    _nextCallback = std::move(callback);
    return true;
}

bool NanoguiTimeline::setOptionsCallback(ActionCallback callback)
{
    _optionsCallback = std::move(callback);
    return true;
}

bool NanoguiTimeline::setCurrent(const std::string& date, const std::string& time, int32_t year, int32_t month,
                                 int32_t day)
{
    const std::string text = date + " " + time;
    logMessage(LogLevel::debug, kUISource, "setCurrent {}", text);
    // The box gets the text even when the date is unchanged; only the band's update depends on a
    // change.
    if (_datetimeBox != nullptr)
        _datetimeBox->setValue(text);
    const auto y = static_cast<uint16_t>(year);
    const auto m = static_cast<uint8_t>(month);
    const auto d = static_cast<uint8_t>(day);
    // The comparison uses the narrowed values, and returns false when nothing changed so that the
    // band is left alone.
    if (y == _year && m == _month && d == _day)
        return false;
    _year = y;
    _month = m;
    _day = d;
    showDate();
    return true;
}

bool NanoguiTimeline::setViewDate(uint64_t from, uint64_t to)
{
    const int64_t start = toWindow(from);
    const int64_t end = toWindow(to);
    // Unchanged bounds, after clamping, return false and skip the refresh.
    if (start == _viewStart && end == _viewEnd)
        return false;
    _viewStart = start;
    _viewEnd = end;
    showDate();
    return true;
}

void NanoguiTimeline::showDate()
{
    if (_calendarsTimeline == nullptr)
        return;
    // false here, whereas onPan passes true to bring the year into view.
    _calendarsTimeline->setCurrent(_year, _month, _day, false);
    markLists();
}

void NanoguiTimeline::markLists()
{
    if (_monthsList == nullptr)
        return;
    // The month buttons are refreshed only when the year changes; their borders are set again on
    // every call.
    if (_monthsList->year != _year) {
        _monthsList->year = _year;
        _monthsList->refresh();
    }
    for (uint8_t m = 1; m <= 12; ++m)
        setBorder(_monthsList->button(m), m == _month ? CoverageColors::current : CoverageColors::transparent);

    bool changed = false;
    // The day buttons are refreshed once, after comparing both the view window and the year and
    // month, so no refresh is wasted.
    if (_daysList->viewStart != _viewStart || _daysList->viewEnd != _viewEnd) {
        _daysList->viewStart = _viewStart;
        _daysList->viewEnd = _viewEnd;
        changed = true;
    }
    if (_daysList->year != _year || _daysList->month != _month) {
        _daysList->year = _year;
        _daysList->month = _month;
        // The month's length tells the day list how many of its buttons are real days; for
        // February 2016 that is 29.
        _daysList->validDays = static_cast<uint8_t>(daysInMonth(_year, _month));
        changed = true;
    }
    if (changed)
        _daysList->refresh();
    // The day borders are set on every call, because _day can change while the refresh is skipped.
    for (uint8_t d = 1; d <= 31; ++d)
        setBorder(_daysList->button(d), d == _day ? CoverageColors::current : CoverageColors::transparent);
}

bool NanoguiTimeline::selectTimeframe(const std::string& label)
{
    return select(_timeframeBar, label);
}

bool NanoguiTimeline::selectTimestep(const std::string& label)
{
    return select(_timestepBar, label);
}

bool NanoguiTimeline::setCoverage(const EventsCoverage& coverage)
{
    // No refresh is needed here: the pickers ask for this coverage through their providers when
    // they open.
    _coverage = coverage;
    return true;
}

bool NanoguiTimeline::setUnionCoverage(const EventsCoverage& coverage)
{
    _unionCoverage = coverage;
    if (_calendarsTimeline == nullptr)
        return true;
    // The union coverage goes to all three widgets of the band, each refreshed in turn.
    _calendarsTimeline->unionCoverage = coverage;
    _calendarsTimeline->refresh();
    _monthsList->unionCoverage = coverage;
    _monthsList->refresh();
    _daysList->unionCoverage = coverage;
    _daysList->refresh();
    return true;
}

bool NanoguiTimeline::setIntersectionCoverage(const EventsCoverage& coverage)
{
    _intersectionCoverage = coverage;
    if (_calendarsTimeline == nullptr)
        return true;
    _calendarsTimeline->intersectionCoverage = coverage;
    _calendarsTimeline->refresh();
    _monthsList->intersectionCoverage = coverage;
    _monthsList->refresh();
    _daysList->intersectionCoverage = coverage;
    _daysList->refresh();
    return true;
}

bool NanoguiTimeline::setNearestMode(bool on)
{
    return setToggle(_nearestButton, on);
}

bool NanoguiTimeline::setNearestInDayMode(bool on)
{
    return setToggle(_nearestInDayButton, on);
}

bool NanoguiTimeline::nearestMode()
{
    return _nearestButton != nullptr && _nearestButton->pushed();
}

bool NanoguiTimeline::nearestInDayMode()
{
    return _nearestInDayButton != nullptr && _nearestInDayButton->pushed();
}

bool NanoguiTimeline::onCommit(const std::string& text)
{
    logMessage(LogLevel::debug, kSource, "Date changed by user input: {}", text);
    if (_datetimeCallback) {
        // The origin is cleared after the call, so a datetime typed next reports an empty origin.
        _datetimeCallback(text, _originButton);
        _originButton.clear();
    }
    // The box keeps the text whatever the controller made of it.
    return true;
}

void NanoguiTimeline::commitFrom(const std::string& origin)
{
    // Set before the commit, so that onCommit can report which control produced the text if the
    // box passes it on.
    _originButton = origin;
    const std::string text = _datetimeBox->editedText();
    // A date the box refuses (a year beyond the configured ones) leaves no
    // trace there: the next click starts again from the datetime shown.
    _datetimeBox->commitValue(text);
    // A refused commit leaves no origin behind for the next typed datetime.
    _originButton.clear();
}

void NanoguiTimeline::calendarYearChange(uint16_t year)
{
    logMessage(LogLevel::debug, kSource, "Calendar year change: {}", year);
    // Years that the box's int16_t cannot hold are ignored.
    if (_datetimeBox == nullptr || year > std::numeric_limits<int16_t>::max())
        return;
    _datetimeBox->setYear(static_cast<int16_t>(year), false);
    int month = 0;
    uint8_t day = 0;
    // A month being typed may be no month at all: the day is then kept, and
    // the commit refuses the text.
    if (readMonth(_datetimeBox->editedText(), month) && month >= 1 && month <= 12 && _datetimeBox->parseDay(day)) {
        // For example, the box holds 2016-02-29 and the year 2015 is picked: February then has 28
        // days, so the day becomes 28 before the commit.
        const int length = daysInMonth(year, month);
        if (day > length)
            _datetimeBox->setDay(static_cast<uint8_t>(length), false);
    }
    commitFrom("yearButton");
}

void NanoguiTimeline::calendarMonthChange(uint16_t year, uint8_t month)
{
    logMessage(LogLevel::debug, kSource, "Calendar month change: {}-{}", year, month);
    if (_datetimeBox == nullptr || year > std::numeric_limits<int16_t>::max())
        return;
    _datetimeBox->setYear(static_cast<int16_t>(year), false);
    _datetimeBox->setMonth(month, false);
    uint8_t day = 0;
    // When the day cannot be read, the year and month are still committed, and a warning is
    // logged.
    if (_datetimeBox->parseDay(day)) {
        logMessage(LogLevel::debug, kSource, "Day retrieved: {}", day);
        const int length = daysInMonth(year, month);
        if (length > 0 && day > length)
            _datetimeBox->setDay(static_cast<uint8_t>(length), false);
    } else {
        logMessage(LogLevel::warn, kSource, "Could not retrieve day...");
    }
    commitFrom("monthButton");
}

void NanoguiTimeline::onMonthButton(uint8_t month)
{
    uint8_t day = 0;
    // The day is clamped before the month changes. For example, the 31st with April picked becomes
    // the 30th.
    if (_datetimeBox->parseDay(day)) {
        logMessage(LogLevel::debug, kSource, "Day retrieved: {}", day);
        // The month's length in the year the box holds, which the commit keeps.
        int year = 0;
        // The year is taken from the edited text, not from _year, because the commit keeps the
        // text's year.
        if (readYear(_datetimeBox->editedText(), year)) {
            const int length = daysInMonth(year, month);
            if (length > 0 && day > length)
                _datetimeBox->setDay(static_cast<uint8_t>(length), false);
        }
    }
    _datetimeBox->setMonth(month, false);
    commitFrom("monthButton");
}

void NanoguiTimeline::onDayButton(uint8_t day)
{
    _datetimeBox->setDay(day, false);
    commitFrom("dayButton");
}

// True until the band is built, so positions and heights count the band until then.
bool NanoguiTimeline::calendarShown() const
{
    return _calendarsTimeline == nullptr || _calendarsTimeline->visible();
}

void NanoguiTimeline::onFold(bool shown)
{
    _calendarsTimeline->setVisible(shown);
    _monthsList->setVisible(shown);
    _daysList->setVisible(shown);
    // The bottom edge stays where it was.
    const int change = shown ? calendarBandHeight : -calendarBandHeight;
    mPos.y() -= change;
    setFixedSize(mFixedSize.x(), mFixedSize.y() + change);
    requestLayout();
}

void NanoguiTimeline::onPan()
{
    _calendarsTimeline->setCurrent(_year, _month, _day, true);
    markLists();
}

bool NanoguiTimeline::mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers)
{
    // Always returns true, so clicks on the panel are not passed to whatever lies behind it.
    nanogui::Widget::mouseButtonEvent(p, button, down, modifiers);
    return true;
}

bool NanoguiTimeline::setPosition(int x, int y)
{
    logMessage(LogLevel::debug, kSource, "setPosition {} {}", x, y);
    // While folded the panel sits lower by the band's height, so its bottom stays where the caller
    // placed it.
    mPos = nanogui::Vector2i(x, calendarShown() ? y : y + calendarBandHeight);
    return true;
}

bool NanoguiTimeline::setFixedSize(int width, int height)
{
    logMessage(LogLevel::debug, kUISource, "setSize {} {}", width, height);
    if (_calendarsTimeline != nullptr) {
        _calendarsTimeline->setFixedWidth(width);
        _monthsList->setFixedWidth(width);
        _daysList->setFixedWidth(width);
    }
    // mSize is set directly, so draw uses the new size before any layout has run.
    mSize = nanogui::Vector2i(width, height);
    return NanoguiComponent::setFixedSize(width, height);
}

int NanoguiTimeline::extraHeight()
{
    // Negative while folded, by the band's height.
    return calendarShown() ? 0 : -calendarBandHeight;
}

void NanoguiTimeline::draw(NVGcontext* ctx)
{
    // A layout requested since the last frame is performed once, here, before the panel is drawn.
    if (layoutPending) {
        performLayout(ctx);
        layoutPending = false;
    }
    nvgBeginPath(ctx);
    // Inset by one pixel on the left, right and top, and flush at the bottom.
    nvgRect(ctx, mPos.x() + 1, mPos.y() + 1, mSize.x() - 2, mSize.y() - 1);
    nvgFillColor(ctx, nanogui::Color(50, 50, 50, 170));
    nvgFill(ctx);
    nanogui::Widget::draw(ctx);
}

} // namespace Vorlanex
