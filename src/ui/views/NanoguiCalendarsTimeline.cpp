/*
 * Lays out a left arrow, a container of calendars and a right arrow, and shows as many 72-pixel
 * calendars as the width allows, centred on _centreYear and kept within _minYear to _maxYear.
 * resize grows a pool of calendars that never shrinks and sets _count, the number of slots in use.
 * resize, setYearBounds, setCurrent and scrollBy each re-adapt the centre, then call refresh and
 * updateArrows in that order. Three of them also report, through visibilityCallback, when the
 * current year enters or leaves the window. refresh colours the calendars from unionCoverage and
 * intersectionCoverage.
 */
#include "ui/views/NanoguiCalendarsTimeline.h"

#include "runtime/Log.h"
#include "ui/views/CoverageColors.h"
#include "ui/views/NanoguiCalendar.h"

#include <nanogui/button.h>
#include <nanogui/entypo.h>
#include <nanogui/layout.h>

#include <algorithm>

namespace Vorlanex {

namespace {

const std::string kSource{"NanoguiCalendarsTimeline"};
constexpr int kCalendarWidth = 72;
constexpr int kArrowWidth = 25;

template <typename T>
bool holds(const std::vector<T>& values, int value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// A year as the calendars hold them.
uint16_t toYear(int64_t year)
{
    // Clamping before the cast turns -3 into 0 and 70000 into 65535 instead of letting them wrap.
    return static_cast<uint16_t>(std::clamp<int64_t>(year, 0, 0xFFFF));
}

} // namespace

NanoguiCalendarsTimeline::NanoguiCalendarsTimeline(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Fill, 0, 3));
    setFixedHeight(34);

    _leftButton = new nanogui::Button(this, "", ENTYPO_ICON_CHEVRON_LEFT);
    _leftButton->setFixedWidth(kArrowWidth);
    _leftButton->setCallback([this] { scrollLeft(); });

    _container = new nanogui::Widget(this);
    _container->setLayout(
        new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Fill, 1, _spacing));

    _rightButton = new nanogui::Button(this, "", ENTYPO_ICON_CHEVRON_RIGHT);
    _rightButton->setFixedWidth(kArrowWidth);
    _rightButton->setCallback([this] { scrollRight(); });

    // Until a width is set, available comes out negative, so this returns before any calendar
    // exists; the size overrides below trigger the real build.
    resize(width());
}

// These four overrides store the size as the base widget would, then hand the width to resize, so
// any width change rebuilds the strip.
void NanoguiCalendarsTimeline::setSize(const nanogui::Vector2i& size)
{
    mSize = size;
    resize(size.x());
}

void NanoguiCalendarsTimeline::setWidth(int width)
{
    mSize.x() = width;
    resize(width);
}

void NanoguiCalendarsTimeline::setFixedSize(const nanogui::Vector2i& size)
{
    mFixedSize = size;
    resize(size.x());
}

void NanoguiCalendarsTimeline::setFixedWidth(int width)
{
    mFixedSize.x() = width;
    resize(width);
}

int NanoguiCalendarsTimeline::firstYear() const
{
    // With centre 2000, a count of 4 starts at 1998 and shows 1998 to 2001; a count of 5 shows
    // 1998 to 2002.
    return static_cast<int>(_centreYear) - static_cast<int>(_count / 2);
}

bool NanoguiCalendarsTimeline::inView(int year) const
{
    const int first = firstYear();
    return _count > 0 && year >= first && year < first + static_cast<int>(_count);
}

void NanoguiCalendarsTimeline::reportVisibility(bool before)
{
    const bool now = inView(_year);
    if (now != before && visibilityCallback)
        visibilityCallback(now);
}

void NanoguiCalendarsTimeline::resize(int width)
{
    // The two arrows take 50 pixels, two spacings and two more pixels go to padding, and what
    // remains holds the calendars.
    const int available = width - 2 * _spacing - 2 * kArrowWidth - 2;
    if (available <= 0)
        return;
    const bool wasInView = inView(_year);
    _container->setFixedWidth(available);
    // Integer division floors; leftover pixels go into the spread spacing below.
    const auto n = static_cast<size_t>(available / (_spacing + kCalendarWidth));
    logMessage(LogLevel::debug, "NanoguiCalendarsView", "resize: {} {} {} {}", width, available, n,
               static_cast<int64_t>(n) - static_cast<int64_t>(_calendars.size()));
    // The pool only grows; calendars beyond n are hidden here and refresh shows again only the
    // first _count whose years are in bounds.
    while (_calendars.size() < n) {
        logMessage(LogLevel::debug, kSource, "Create calendar");
        auto* calendar = new NanoguiCalendar(_container);
        calendar->setFixedWidth(kCalendarWidth);
        calendar->monthCallback = [this](uint16_t year, uint8_t month) {
            if (monthCallback)
                monthCallback(year, month);
        };
        calendar->yearCallback = [this](uint16_t year) {
            if (yearCallback)
                yearCallback(year);
        };
        _calendars.push_back(calendar);
    }
    for (NanoguiCalendar* calendar : _calendars)
        calendar->setVisible(false);
    _count = n;
    logMessage(LogLevel::debug, kSource, "{} calendars in pool", _calendars.size());

    // The calendars spread over the whole width.
    int spacing = 0;
    if (n >= 2)
        spacing = std::max(0, (available - kCalendarWidth * static_cast<int>(n)) / (static_cast<int>(n) - 1));
    static_cast<nanogui::BoxLayout*>(_container->layout())->setSpacing(spacing);

    // A new count moves the first year, so the centre is clamped again.
    _centreYear = adaptYear(_minYear, _maxYear, _count, _centreYear);
    refresh();
    updateArrows();
    // A narrower strip can lose the current year, a wider one bring it back.
    reportVisibility(wasInView);
}

uint16_t NanoguiCalendarsTimeline::adaptYear(uint16_t minYear, uint16_t maxYear, uint64_t count, uint16_t year)
{
    // No calendar shows: any year in the bounds will do until one does.
    if (count == 0)
        return std::clamp(year, minYear, std::max(minYear, maxYear));
    // The window runs h years left of the centre and k to its right, one fewer on the right for an
    // even count. With count 4 (h 2, k 1) and bounds 1990 to 2020, year 2020 becomes 2019 (window
    // 2017 to 2020) and 1990 becomes 1992. The upper check wins when the bounds are narrower than
    // the window: bounds 2000 to 2001 with count 5 give 1999, and refresh hides the years outside
    // the bounds.
    const auto h = static_cast<int64_t>(count / 2);
    const int64_t k = count % 2 == 1 ? h : h - 1;
    int64_t result = year;
    if (result + k > maxYear)
        result = maxYear - k;
    else if (result - h < minYear)
        result = minYear + h;
    const uint16_t adapted = toYear(result);
    logMessage(LogLevel::debug, kSource, "adaptYear: {} {} {} {}", year, adapted, h, k);
    return adapted;
}

void NanoguiCalendarsTimeline::updateArrows()
{
    const auto h = static_cast<int64_t>(_count / 2);
    const int64_t k = _count % 2 == 1 ? h : h - 1;
    // An arrow is enabled only while a year in bounds lies beyond that edge of the window.
    _leftButton->setEnabled(_minYear < _centreYear - h);
    _rightButton->setEnabled(_centreYear + k < _maxYear);
}

void NanoguiCalendarsTimeline::setYearBounds(uint16_t minYear, uint16_t maxYear)
{
    if (minYear == _minYear && maxYear == _maxYear)
        return;
    _minYear = minYear;
    _maxYear = maxYear;
    _centreYear = adaptYear(_minYear, _maxYear, _count, _centreYear);
    refresh();
    updateArrows();
}

void NanoguiCalendarsTimeline::setCurrent(uint16_t year, uint8_t month, uint8_t day, bool force)
{
    const bool wasInView = inView(_year);
    logMessage(LogLevel::debug, kSource, "setCurrent: {}-{}-{}", year, month, day);
    _year = year;
    _month = month;
    _day = day;
    const auto f = static_cast<int>(_count / 2);
    // The centre moves only when the year lies more than half a count from it, or when forced;
    // otherwise the strip stays where it is.
    if (year < _centreYear - f || year > _centreYear + f || force)
        _centreYear = adaptYear(_minYear, _maxYear, _count, year);
    refresh();
    updateArrows();
    reportVisibility(wasInView);
}

void NanoguiCalendarsTimeline::scrollLeft()
{
    // Scrolls a whole page; near a bound adaptYear may move it less, so with count 4, centre 2014
    // and maximum 2020, a right scroll lands on 2019.
    scrollBy(-static_cast<int>(_count));
}

void NanoguiCalendarsTimeline::scrollRight()
{
    scrollBy(static_cast<int>(_count));
}

void NanoguiCalendarsTimeline::scrollBy(int years)
{
    const bool wasInView = inView(_year);
    const uint16_t centre = adaptYear(_minYear, _maxYear, _count, toYear(_centreYear + years));
    // A scroll that is stopped at a bound changes nothing, refreshes nothing and reports nothing.
    if (centre == _centreYear)
        return;
    _centreYear = centre;
    refresh();
    updateArrows();
    reportVisibility(wasInView);
}

void NanoguiCalendarsTimeline::refresh()
{
    std::vector<uint16_t> unionYears;
    std::vector<uint16_t> intersectionYears;
    unionCoverage.getYears(unionYears);
    intersectionCoverage.getYears(intersectionYears);
    if (_count == 0)
        return;

    const int first = firstYear();
    for (size_t i = 0; i < _count && i < _calendars.size(); ++i) {
        NanoguiCalendar* calendar = _calendars[i];
        const int year = first + static_cast<int>(i);
        // Years outside the bounds keep their slot but are hidden.
        calendar->setVisible(year >= _minYear && year <= _maxYear);
        if (year < 0 || year > 0xFFFF)
            continue;
        calendar->setYear(static_cast<uint16_t>(year));

        std::vector<uint8_t> months;
        unionCoverage.getMonths(static_cast<uint16_t>(year), months);
        // The caption and each month start as someData when the union holds them, and noData
        // otherwise.
        nanogui::Color yearText = holds(unionYears, year) ? CoverageColors::someData : CoverageColors::noData;
        std::array<nanogui::Color, 12> monthColors;
        for (uint8_t m = 1; m <= 12; ++m)
            monthColors[m - 1] = holds(months, m) ? CoverageColors::someData : CoverageColors::noData;

        // Intersection coverage overrides the union colours for the caption and for the months it
        // lists; those months index the array directly, so they must lie between 1 and 12.
        if (holds(intersectionYears, year)) {
            yearText = CoverageColors::allDataCaption;
            months.clear();
            intersectionCoverage.getMonths(static_cast<uint16_t>(year), months);
            for (uint8_t m : months)
                monthColors[m - 1] = CoverageColors::allDataMonth;
        }

        calendar->setYearBackground(CoverageColors::transparent);
        calendar->setYearTextColor(yearText);
        for (uint8_t m = 1; m <= 12; ++m)
            calendar->setMonthColor(m, monthColors[m - 1]);
        // Only the current year gets a visible border.
        calendar->setYearBorder(year == _year ? CoverageColors::someData : CoverageColors::transparent);
    }
}

} // namespace Vorlanex
