/*
 * Draws a bracket-shaped ruler along the bottom of the widget, with a bold caption label centred
 * above it by a vertical box layout. setCaption only marks the layout as stale, and the next draw
 * lays the label out again before painting.
 */
#include "ui/widgets/NanoguiScale.h"

#include <nanogui/layout.h>
#include <nanogui/opengl.h>

namespace Vorlanex {

NanoguiScale::NanoguiScale(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Middle, 0, 0));
    _label = new nanogui::Label(this, "", "sans-bold", 16);
}

void NanoguiScale::setCaption(const std::string& text)
{
    _label->setCaption(text);
    _needsLayout = true;
}

void NanoguiScale::draw(NVGcontext* ctx)
{
    if (_needsLayout) {
        // Text must be measured with an NVG context, so the layout waits until draw has one.
        performLayout(ctx);
        _needsLayout = false;
    }
    const float x = static_cast<float>(mPos.x());
    const float y = static_cast<float>(mPos.y());
    const float w = static_cast<float>(mSize.x());
    const float h = static_cast<float>(mSize.y());
    nvgBeginPath(ctx);
    // The path rises 5 pixels at the left, runs across, and drops at the right, inset 2 pixels
    // from the sides and bottom.
    nvgMoveTo(ctx, x + 2, y + h - 2);
    nvgLineTo(ctx, x + 2, y + h - 7);
    nvgLineTo(ctx, x + w - 2, y + h - 7);
    nvgLineTo(ctx, x + w - 2, y + h - 2);
    nvgStrokeColor(ctx, nanogui::Color(255, 255, 255, 255));
    nvgStroke(ctx);
    nanogui::Widget::draw(ctx);
}

} // namespace Vorlanex
