#pragma once

#include "data/EventsCoverage.h"

#include <GL/glew.h>
#include <nanogui/widget.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace Vorlanex {

class NanoguiFlatButton;

// Twelve buttons, "January" to "December", whose captions show which months
// of the year hold data; a click reports the month. The buttons share the
// list's width.
class NanoguiMonthsList : public virtual nanogui::Widget {
public:
    explicit NanoguiMonthsList(nanogui::Widget* parent);

    // Makes the button of a month (1 to 12), once.
    void initMonth(const std::string& name, uint8_t month);
    // Recolours the captions for the year and the coverages.
    void refresh();

    // Each stores the size or width, then fits the buttons to the width.
    void setSize(const nanogui::Vector2i& size);
    void setWidth(int width);
    void setFixedSize(const nanogui::Vector2i& size);
    void setFixedWidth(int width);

    // Shows the full names where every one fits its button, the first three
    // letters of each ("Sep") where one does not.
    void draw(NVGcontext* ctx) override;

    // Null for a month without a button.
    NanoguiFlatButton* button(uint8_t month) const;
    // The caption colour last computed for a month (1 to 12).
    const nanogui::Color& textColor(uint8_t month) const;

    uint16_t year = 1970;
    EventsCoverage unionCoverage;
    EventsCoverage intersectionCoverage;
    std::function<void(uint8_t month)> monthCallback;

private:
    void refit(int width);
    void fitCaptions(NVGcontext* ctx);

    std::array<NanoguiFlatButton*, 12> _buttons{};
    std::array<nanogui::Color, 12> _backgrounds;
    std::array<nanogui::Color, 12> _textColors;
    std::array<std::string, 12> _names;
    int _captionsWidth = -1; // the button width the captions were fitted to
};

} // namespace Vorlanex
