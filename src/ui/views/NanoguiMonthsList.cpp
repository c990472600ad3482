/*
 * Builds a row of up to twelve flat month buttons whose text colours show how the months of a year
 * are covered by data. initMonth adds a button per month, and refit shares the width among the
 * buttons and is rerun by every size setter. refresh recolours the months from the union and
 * intersection coverages for the list's year. When any full name fails to fit, draw shortens every
 * caption to three characters, and month clicks report only the month number.
 */
#include "ui/views/NanoguiMonthsList.h"

#include "ui/views/CoverageColors.h"
#include "ui/widgets/NanoguiFlatButton.h"

#include <nanogui/layout.h>
#include <nanogui/opengl.h>

#include <algorithm>
#include <vector>

namespace Vorlanex {

namespace {

bool holds(const std::vector<uint8_t>& values, uint8_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace

NanoguiMonthsList::NanoguiMonthsList(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    _backgrounds.fill(CoverageColors::transparent);
    _textColors.fill(CoverageColors::noData);
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 2, 2));
}

void NanoguiMonthsList::initMonth(const std::string& name, uint8_t month)
{
    // Months outside 1 to 12 and months already added are ignored, so each slot holds at most one
    // button.
    if (month < 1 || month > 12 || _buttons[month - 1] != nullptr)
        return;
    auto* button = new NanoguiFlatButton(this);
    button->setCaption(name);
    button->setFixedSize({20, 20});
    button->setFontSize(18);
    button->setFont("sans-bold");
    button->setBackgroundColor(_backgrounds[month - 1]);
    button->setTextColor(CoverageColors::noData);
    button->setCallback([this, month] {
        if (monthCallback)
            monthCallback(month);
    });
    _buttons[month - 1] = button;
    _names[month - 1] = name;
    // Forces fitCaptions to measure again on the next draw, since the new name may not fit.
    _captionsWidth = -1;
    refit(mFixedSize.x());
}

void NanoguiMonthsList::refresh()
{
    std::vector<uint8_t> some;
    std::vector<uint8_t> all;
    unionCoverage.getMonths(year, some);
    intersectionCoverage.getMonths(year, all);
    // A month in the union gets the some-data colour, and a month that is also in the intersection
    // gets the all-data colour instead; months in neither stay no-data.
    for (uint8_t month = 1; month <= 12; ++month) {
        nanogui::Color color = holds(some, month) ? CoverageColors::someData : CoverageColors::noData;
        if (holds(all, month))
            color = CoverageColors::allDataCaption;
        _textColors[month - 1] = color;
        if (NanoguiFlatButton* button = _buttons[month - 1]) {
            button->setBackgroundColor(_backgrounds[month - 1]);
            button->setTextColor(color);
        }
    }
}

void NanoguiMonthsList::setSize(const nanogui::Vector2i& size)
{
    mSize = size;
    refit(size.x());
}

void NanoguiMonthsList::setWidth(int width)
{
    mSize.x() = width;
    refit(width);
}

void NanoguiMonthsList::setFixedSize(const nanogui::Vector2i& size)
{
    mFixedSize = size;
    refit(size.x());
}

void NanoguiMonthsList::setFixedWidth(int width)
{
    mFixedSize.x() = width;
    refit(width);
}

void NanoguiMonthsList::refit(int width)
{
    if (width == 0)
        return;
    // Too narrow a list gives empty buttons rather than negative ones.
    const int buttonWidth = std::max(0, (width - 22) / 12);
    // With a width of 286 the buttons are (286 - 22) / 12 = 22 pixels wide and the spacing is (286
    // - 264) / 11 = 2.
    const int spacing = std::max(0, static_cast<int>(static_cast<float>(width - 12 * buttonWidth) / 11.f));
    static_cast<nanogui::BoxLayout*>(layout())->setSpacing(spacing);
    for (NanoguiFlatButton* button : _buttons)
        if (button != nullptr)
            button->setFixedWidth(buttonWidth);
}

void NanoguiMonthsList::draw(NVGcontext* ctx)
{
    fitCaptions(ctx);
    nanogui::Widget::draw(ctx);
}

void NanoguiMonthsList::fitCaptions(NVGcontext* ctx)
{
    const NanoguiFlatButton* first = _buttons[0];
    // Measuring is redone only when the button width has changed or initMonth has reset the cached
    // width.
    if (first == nullptr || first->fixedWidth() == _captionsWidth)
        return;
    _captionsWidth = first->fixedWidth();
    // A few pixels of the button stay free around the caption.
    const float room = static_cast<float>(_captionsWidth - 4);
    bool fit = true;
    // Font size and face are set per button for measuring, and save and restore keep those
    // settings out of later drawing.
    nvgSave(ctx);
    for (size_t i = 0; i < _buttons.size() && fit; ++i) {
        if (_buttons[i] == nullptr)
            continue;
        nvgFontSize(ctx, static_cast<float>(_buttons[i]->fontSize()));
        nvgFontFace(ctx, _buttons[i]->font().c_str());
        // The loop stops at the first name that overflows its room.
        fit = nvgTextBounds(ctx, 0, 0, _names[i].c_str(), nullptr, nullptr) <= room;
    }
    nvgRestore(ctx);
    // Short names all together, so that the row reads as one.
    for (size_t i = 0; i < _buttons.size(); ++i)
        if (_buttons[i] != nullptr)
            _buttons[i]->setCaption(fit ? _names[i] : _names[i].substr(0, 3));
}

NanoguiFlatButton* NanoguiMonthsList::button(uint8_t month) const
{
    return month >= 1 && month <= 12 ? _buttons[month - 1] : nullptr;
}

const nanogui::Color& NanoguiMonthsList::textColor(uint8_t month) const
{
    // An out-of-range month falls back to January's colour instead of reading outside the array.
    return _textColors[month >= 1 && month <= 12 ? month - 1 : 0];
}

} // namespace Vorlanex
