#pragma once

#include "data/EventsCoverage.h"

#include <GL/glew.h>
#include <nanogui/widget.h>

#include <array>
#include <cstdint>
#include <functional>

namespace Vorlanex {

class NanoguiFlatButton;

// Thirty-one buttons, "01" to "31", for the days of one month: captions show
// which days hold data, days past the month's end are disabled, and the days
// that the time window touches carry bars over the part of the day it
// covers. A click reports the day.
class NanoguiDaysList : public virtual nanogui::Widget {
public:
    explicit NanoguiDaysList(nanogui::Widget* parent);

    // Recolours the captions, enables the month's days and sets the bars.
    void refresh();

    // Each stores the size or width, then fits the buttons to the width.
    void setSize(const nanogui::Vector2i& size);
    void setWidth(int width);
    void setFixedSize(const nanogui::Vector2i& size);
    void setFixedWidth(int width);

    // Null for a day outside 1 to 31.
    NanoguiFlatButton* button(uint8_t day) const;
    // The caption colour last computed for a day (1 to 31).
    const nanogui::Color& textColor(uint8_t day) const;

    // The month shown, set by the owner, who refreshes afterwards.
    uint16_t year = 1970;
    uint8_t month = 1;
    // The length of that month: the buttons of later days are disabled.
    uint8_t validDays = 31;
    // The time window, seconds since 1970-01-01 UTC.
    int64_t viewStart = 0;
    int64_t viewEnd = 0;
    EventsCoverage unionCoverage;
    EventsCoverage intersectionCoverage;
    std::function<void(uint8_t day)> dayCallback;

private:
    void refit(int width);

    std::array<NanoguiFlatButton*, 31> _buttons{};
    std::array<nanogui::Color, 31> _backgrounds;
    std::array<nanogui::Color, 31> _textColors;
};

} // namespace Vorlanex
