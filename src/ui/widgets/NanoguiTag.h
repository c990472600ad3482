#pragma once

#include <GL/glew.h>

#include <nanogui/label.h>
#include <nanogui/widget.h>

namespace Vorlanex {

// A two-part label, key and value, on two coloured halves rounded on the
// outside.
class NanoguiTag : public virtual nanogui::Widget {
public:
    explicit NanoguiTag(nanogui::Widget* parent);

    void draw(NVGcontext* ctx) override;

    nanogui::Label* key() const { return _key; }
    nanogui::Label* value() const { return _value; }
    void setKeyColor(const nanogui::Color& color);
    void setValueColor(const nanogui::Color& color);
    const nanogui::Color& keyColor() const { return _keyColor; }
    const nanogui::Color& valueColor() const { return _valueColor; }

private:
    nanogui::Label* _key;
    nanogui::Label* _value;
    nanogui::Color _keyColor{0, 0, 0, 0};
    nanogui::Color _valueColor{0, 0, 0, 0};
};

} // namespace Vorlanex
