#pragma once

#include <GL/glew.h>

#include <nanogui/widget.h>

namespace Vorlanex {

// One glyph of the theme's icon font, centred in the widget. The owner sets
// the font size and usually a fixed size.
class NanoguiIcon : public virtual nanogui::Widget {
public:
    NanoguiIcon(nanogui::Widget* parent, int icon, const nanogui::Color& color);

    void draw(NVGcontext* ctx) override;
    nanogui::Vector2i preferredSize(NVGcontext* ctx) const override;

    int icon() const { return _icon; }
    void setIcon(int icon) { _icon = icon; }
    const nanogui::Color& color() const { return _color; }
    void setColor(const nanogui::Color& color) { _color = color; }

private:
    // Glyph size: the widget's font size scaled as nanogui scales its icons.
    float glyphSize() const;

    int _icon;
    nanogui::Color _color;
};

} // namespace Vorlanex
