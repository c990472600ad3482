#pragma once

#include <GL/glew.h>

#include <nanogui/button.h>

#include <string>

namespace Vorlanex {

// A flat push button, optionally marked with red coverage bars along its top
// and bottom edges. The owner sets the font size: the caption is drawn at the
// widget's own size.
class NanoguiFlatButton : public virtual nanogui::Button {
public:
    explicit NanoguiFlatButton(nanogui::Widget* parent);

    void draw(NVGcontext* ctx) override;

    void setBorderColor(const nanogui::Color& color) { _borderColor = color; }
    const nanogui::Color& borderColor() const { return _borderColor; }
    void setFont(const std::string& font) { _font = font; }
    const std::string& font() const { return _font; }
    // Horizontal span of the bars, as fractions of the width; a negative start
    // or a width of 0 draws none.
    void setSpan(float start, float width)
    {
        _spanStart = start;
        _spanWidth = width;
    }
    float spanStart() const { return _spanStart; }
    float spanWidth() const { return _spanWidth; }

private:
    nanogui::Color _borderColor{0, 0, 0, 0};
    std::string _font{"sans"};
    float _spanStart = -1.f;
    float _spanWidth = -1.f;
};

} // namespace Vorlanex
