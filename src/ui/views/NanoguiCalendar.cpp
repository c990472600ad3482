/*
 * Builds one year's widget in a vertical box: a middle-aligned holder with the first six month
 * buttons, a one-pixel gap, a row with the last six, a two-pixel gap, then the year button. Month
 * n lives at index n - 1 of both _monthButtons and _monthColors, and setMonthColor writes both so
 * they stay in step. Each setter for the year button first compares with what is held, so repeated
 * calls with the same value touch nothing.
 */
#include "ui/views/NanoguiCalendar.h"

#include "ui/views/CoverageColors.h"
#include "ui/widgets/NanoguiFlatButton.h"

#include <nanogui/layout.h>

#include <string>

namespace Vorlanex {

namespace {

// Indexed by month minus one and used only as the month buttons' tooltips.
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// No margin and no spacing, so six 12-pixel buttons fill exactly 72 pixels, the year button's
// fixed width.
nanogui::Widget* row(nanogui::Widget* parent)
{
    auto* widget = new nanogui::Widget(parent);
    widget->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 0, 0));
    return widget;
}

// An empty widget whose only job is a fixed-height gap between rows.
nanogui::Widget* spacer(nanogui::Widget* parent, int height)
{
    auto* widget = new nanogui::Widget(parent);
    widget->setFixedHeight(height);
    return widget;
}

} // namespace

NanoguiCalendar::NanoguiCalendar(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    // Filled before the buttons are made, so each new button takes its starting colour from this
    // array.
    _monthColors.fill(CoverageColors::someData);
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Fill, 0, 0));

    auto* top = new nanogui::Widget(this);
    top->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Middle, 0, 0));
    nanogui::Widget* firstHalf = row(top);
    spacer(this, 1);
    nanogui::Widget* secondHalf = row(this);
    spacer(this, 2);

    for (uint8_t month = 1; month <= 12; ++month) {
        auto* button = new NanoguiFlatButton(month <= 6 ? firstHalf : secondHalf);
        button->setTooltip(kMonthNames[month - 1]);
        button->setFixedSize({12, 5});
        button->setBackgroundColor(_monthColors[month - 1]);
        // The month is captured by value, but _year is read at click time, so a later setYear
        // changes what a click reports; nothing is reported while no callback is set.
        button->setCallback([this, month] {
            if (monthCallback)
                monthCallback(_year, month);
        });
        _monthButtons[month - 1] = button;
    }

    _yearButton = new NanoguiFlatButton(this);
    _yearButton->setBackgroundColor(_yearBackground);
    _yearButton->setTextColor(_yearTextColor);
    _yearButton->setFont("sans-bold");
    _yearButton->setFontSize(18);
    _yearButton->setFixedSize({72, 20});
    _yearButton->setCallback([this] {
        if (yearCallback)
            yearCallback(_year);
    });
}

void NanoguiCalendar::setYear(uint16_t year)
{
    // _year starts at 0, so setYear(0) on a new calendar returns here and the caption stays empty.
    if (year == _year)
        return;
    _yearButton->setCaption(std::to_string(year));
    _year = year;
}

void NanoguiCalendar::setMonthColor(uint8_t month, const nanogui::Color& color)
{
    if (month < 1 || month > 12)
        return;
    _monthColors[month - 1] = color;
    _monthButtons[month - 1]->setBackgroundColor(color);
}

const nanogui::Color& NanoguiCalendar::monthColor(uint8_t month) const
{
    // A month outside 1 to 12 gets January's colour instead of an error.
    return _monthColors[month >= 1 && month <= 12 ? month - 1 : 0];
}

void NanoguiCalendar::setYearBackground(const nanogui::Color& color)
{
    if (color == _yearBackground)
        return;
    _yearBackground = color;
    _yearButton->setBackgroundColor(color);
}

void NanoguiCalendar::setYearTextColor(const nanogui::Color& color)
{
    if (color == _yearTextColor)
        return;
    _yearTextColor = color;
    _yearButton->setTextColor(color);
}

void NanoguiCalendar::setYearBorder(const nanogui::Color& color)
{
    // The border has no field of its own; the button's current colour is the one compared.
    if (color != _yearButton->borderColor())
        _yearButton->setBorderColor(color);
}

NanoguiFlatButton* NanoguiCalendar::monthButton(uint8_t month) const
{
    return month >= 1 && month <= 12 ? _monthButtons[month - 1] : nullptr;
}

} // namespace Vorlanex
