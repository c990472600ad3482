/*
 * Lays out a key label and a value label side by side in a horizontal box layout with a 2-pixel
 * margin and spacing. draw fills two rounded rectangles behind them, sized from the key label's
 * width, then draws the labels on top. Both colours start fully transparent, so no backdrop shows
 * until they are set.
 */
#include "ui/widgets/NanoguiTag.h"

#include <nanogui/layout.h>
#include <nanogui/opengl.h>

namespace Vorlanex {

NanoguiTag::NanoguiTag(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 2, 2));
    _key = new nanogui::Label(this, "", "sans");
    _value = new nanogui::Label(this, "", "sans");
}

void NanoguiTag::setKeyColor(const nanogui::Color& color)
{
    if (color != _keyColor)
        _keyColor = color;
}

void NanoguiTag::setValueColor(const nanogui::Color& color)
{
    if (color != _valueColor)
        _valueColor = color;
}

void NanoguiTag::draw(NVGcontext* ctx)
{
    const float x = static_cast<float>(mPos.x());
    const float y = static_cast<float>(mPos.y());
    const float w = static_cast<float>(mSize.x());
    const float h = static_cast<float>(mSize.y());
    const float kw = static_cast<float>(_key->width());
    // The corner radius is 30% of the height: a tag 20 high gets a radius of 6.
    const float r = 0.3f * h;
    nvgBeginPath(ctx);
    // nanovg takes the radii from the top-left corner clockwise, so the key part is rounded on its
    // left corners only. It spans from x - 1 to x + kw + 3.
    nvgRoundedRectVarying(ctx, x - 1, y, kw + 4, h, r, 0, 0, r);
    nvgFillColor(ctx, _keyColor);
    nvgFill(ctx);
    nvgBeginPath(ctx);
    // The value part starts at x + kw + 2, overlapping the key part by one pixel, and is rounded
    // on its right corners only.
    nvgRoundedRectVarying(ctx, x + kw + 2, y, w - kw, h, 0, r, r, 0);
    nvgFillColor(ctx, _valueColor);
    nvgFill(ctx);
    nanogui::Widget::draw(ctx);
}

} // namespace Vorlanex
