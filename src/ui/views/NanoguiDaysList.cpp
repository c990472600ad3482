/*
 * Drives a row of 31 day buttons for one month. The constructor builds the buttons once. refresh
 * reads the month's days from both coverages to colour the captions, enables only the first
 * validDays buttons, and gives each valid day that overlaps the view window a bar spanning the
 * covered fraction. The setters for size and width store the value and then refit, which divides
 * the width between button widths and spacing. The owner sets year, month, validDays and the
 * window, then calls refresh.
 */
#include "ui/views/NanoguiDaysList.h"

#include "engine/CalendarTime.h"
#include "runtime/Log.h"
#include "ui/views/CoverageColors.h"
#include "ui/widgets/NanoguiFlatButton.h"

#include <nanogui/layout.h>

#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace Vorlanex {

namespace {

const std::string kSource{"Days list"};
// Seconds in a day.
constexpr int64_t kDay = 86400;

// Linear search; the lists hold at most one month of days.
bool holds(const std::vector<uint8_t>& values, uint8_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace

NanoguiDaysList::NanoguiDaysList(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    // Backgrounds stay transparent, and captions show "no data" until the first refresh.
    _backgrounds.fill(CoverageColors::transparent);
    _textColors.fill(CoverageColors::noData);
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 2, 2));
    for (uint8_t day = 1; day <= 31; ++day) {
        auto* button = new NanoguiFlatButton(this);
        button->setCaption(fmt::format("{:02}", day));
        button->setFixedSize({20, 20});
        button->setFontSize(18);
        button->setBackgroundColor(_backgrounds[day - 1]);
        button->setFont("sans-bold");
        button->setTextColor(CoverageColors::noData);
        // validDays is read at click time, so a click on "31" in a 30-day month is dropped.
        button->setCallback([this, day] {
            if (dayCallback && day <= validDays)
                dayCallback(day);
        });
        _buttons[day - 1] = button;
    }
}

void NanoguiDaysList::refresh()
{
    std::vector<uint8_t> some;
    std::vector<uint8_t> all;
    // some receives the days found in the union coverage, and all those found in the intersection
    // coverage.
    unionCoverage.getDays(year, month, some);
    intersectionCoverage.getDays(year, month, all);

    // Zero-filled fields for midnight on the 1st; tm counts years from 1900 and months from 0.
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = 1;
    const int64_t monthStart = calendarSeconds(fields);
    logMessage(LogLevel::debug, kSource, "updating list with span, starting at {}", monthStart);

    for (uint8_t day = 1; day <= 31; ++day) {
        const int i = day - 1;
        NanoguiFlatButton* button = _buttons[i];
        const bool valid = i < validDays;
        button->setEnabled(valid);

        // A day in both lists takes the "all data" colour.
        nanogui::Color color = holds(some, day) ? CoverageColors::someData : CoverageColors::noData;
        if (holds(all, day))
            color = CoverageColors::allDataCaption;
        _textColors[i] = color;
        button->setBackgroundColor(_backgrounds[i]);
        button->setTextColor(color);

        // Day 3, for example, starts at monthStart + 2 × 86400.
        const int64_t dayStart = monthStart + i * kDay;
        const int64_t dayEnd = dayStart + kDay;
        // Days past the month's end belong to the next month: no bars there.
        if (!valid || viewStart > dayEnd || viewEnd < dayStart) {
            logMessage(LogLevel::debug, kSource, "CLEAN DAY {} ({} {} {} {})", day, dayStart, dayEnd, viewEnd,
                       viewStart);
            // -1, -1 marks a day without a bar.
            button->setSpan(-1.f, -1.f);
            continue;
        }
        const int64_t lo = std::max(viewStart, dayStart);
        const int64_t hi = std::min(viewEnd, dayEnd);
        // The bar's start and length are fractions of the day. A window from 06:00 to past
        // midnight gives lo − dayStart = 21600 and hi − lo = 64800, so setSpan(0.25, 0.75).
        button->setSpan(static_cast<float>(lo - dayStart) / kDay, static_cast<float>(hi - lo) / kDay);
        logMessage(LogLevel::debug, kSource, "VISIBLE DAY {}% {}%", (lo - dayStart) * 100 / kDay,
                   (hi - lo) * 100 / kDay);
        logMessage(LogLevel::debug, kSource, "{} {} {} {}", dayStart, dayEnd, viewEnd, viewStart);
    }
}

void NanoguiDaysList::setSize(const nanogui::Vector2i& size)
{
    mSize = size;
    refit(size.x());
}

void NanoguiDaysList::setWidth(int width)
{
    mSize.x() = width;
    refit(width);
}

void NanoguiDaysList::setFixedSize(const nanogui::Vector2i& size)
{
    mFixedSize = size;
    refit(size.x());
}

void NanoguiDaysList::setFixedWidth(int width)
{
    mFixedSize.x() = width;
    refit(width);
}

void NanoguiDaysList::refit(int width)
{
    // A zero width keeps the previous fit.
    if (width == 0)
        return;
    // Too narrow a list gives empty buttons rather than negative ones.
    const int buttonWidth = std::max(0, (width - 60) / 31);
    const int spacing = std::max(0, (width - 31 * buttonWidth) / 30);
    // The layout is the BoxLayout set in the constructor.
    static_cast<nanogui::BoxLayout*>(layout())->setSpacing(spacing);
    for (NanoguiFlatButton* button : _buttons)
        button->setFixedWidth(buttonWidth);
}

NanoguiFlatButton* NanoguiDaysList::button(uint8_t day) const
{
    return day >= 1 && day <= 31 ? _buttons[day - 1] : nullptr;
}

const nanogui::Color& NanoguiDaysList::textColor(uint8_t day) const
{
    // A day outside 1 to 31 reads day 1's colour.
    return _textColors[day >= 1 && day <= 31 ? day - 1 : 0];
}

} // namespace Vorlanex
