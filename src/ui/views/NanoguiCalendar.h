#pragma once

#include <GL/glew.h>
#include <nanogui/widget.h>

#include <array>
#include <cstdint>
#include <functional>

namespace Vorlanex {

class NanoguiFlatButton;

// One year at a glance, 72 pixels wide: two rows of six tiny month buttons
// above a button with the year. A click on a month or on the year reports it.
class NanoguiCalendar : public virtual nanogui::Widget {
public:
    explicit NanoguiCalendar(nanogui::Widget* parent);

    // Shows the year on the year button.
    void setYear(uint16_t year);
    uint16_t year() const { return _year; }

    // Month 1 to 12; other months are ignored.
    void setMonthColor(uint8_t month, const nanogui::Color& color);
    const nanogui::Color& monthColor(uint8_t month) const;
    // Each is written to the button only when it differs from the one held.
    void setYearBackground(const nanogui::Color& color);
    void setYearTextColor(const nanogui::Color& color);
    void setYearBorder(const nanogui::Color& color);
    const nanogui::Color& yearBackground() const { return _yearBackground; }
    const nanogui::Color& yearTextColor() const { return _yearTextColor; }

    NanoguiFlatButton* yearButton() const { return _yearButton; }
    // Null for a month outside 1 to 12.
    NanoguiFlatButton* monthButton(uint8_t month) const;

    std::function<void(uint16_t year, uint8_t month)> monthCallback;
    std::function<void(uint16_t year)> yearCallback;

private:
    NanoguiFlatButton* _yearButton = nullptr;
    uint16_t _year = 0;
    std::array<NanoguiFlatButton*, 12> _monthButtons{};
    std::array<nanogui::Color, 12> _monthColors;
    nanogui::Color _yearBackground{0, 0, 0, 0};
    nanogui::Color _yearTextColor{250, 250, 250, 255};
};

} // namespace Vorlanex
