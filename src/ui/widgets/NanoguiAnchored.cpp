/*
 * A popover placed beside an anchor on every frame. create parents it to the screen found above
 * the anchor. draw does the layout when asked, recomputes the position from the anchor's current
 * absolute position and paints a dark rounded box with an arrow. Then it draws the children. Mouse
 * buttons, drags and scrolls all report handled, so widgets beneath never get them; scrolls are
 * passed to WidgetTree::offerScroll first.
 */
#include "ui/widgets/NanoguiAnchored.h"

#include "runtime/Log.h"
#include "ui/widgets/WidgetTree.h"

#include <nanogui/opengl.h>
#include <nanogui/screen.h>
#include <nanogui/theme.h>

#include <cmath>

namespace Vorlanex {

NanoguiAnchored* NanoguiAnchored::create(nanogui::Widget* anchor)
{
    nanogui::Screen* screen = WidgetTree::screenAbove(anchor);
    if (screen == nullptr) {
        logMessage(LogLevel::error, "Anchored", "Nanogui screen not found");
        return nullptr;
    }
    return new NanoguiAnchored(screen, anchor);
}

NanoguiAnchored::NanoguiAnchored(nanogui::Widget* screen, nanogui::Widget* anchor)
    : nanogui::Widget(screen), _anchor(anchor)
{
}

void NanoguiAnchored::updatePosition()
{
    if (_anchor == nullptr)
        return;
    const nanogui::Vector2i a = _anchor->absolutePosition();
    const double aw = _anchor->width();
    const double ah = _anchor->height();
    const double w = width();
    const double h = height();
    const double o = _arrowSize;
    // Each half is truncated toward zero on its own.
    auto half = [](double value) { return static_cast<int>(std::trunc(value * 0.5)); };
    auto offset = [](double value) { return static_cast<int>(std::trunc(value)); };

    // Centred on the anchor first; e.g. anchor width 100 and popover width 40 give x = a.x + 30.
    int x = a.x() + half(aw - w);
    if ((_side & Left) != 0)
        x -= offset((aw + w) * 0.5 + o);
    else if ((_side & Right) != 0)
        x += offset((aw + w) * 0.5 + o);
    int y = a.y() + half(ah - h);
    if ((_side & Above) != 0)
        y -= offset((ah + h) * 0.5 + o);
    else if ((_side & Below) != 0)
        y += offset((ah + h) * 0.5 + o);
    setPosition({x, y});
}

void NanoguiAnchored::draw(NVGcontext* ctx)
{
    if (!mVisible)
        return;
    if (_relayout) {
        if (_fitToContent)
            setSize(preferredSize(ctx));
        performLayout(ctx);
        _relayout = false;
    }
    updatePosition();

    const float x = static_cast<float>(mPos.x());
    const float y = static_cast<float>(mPos.y());
    const float w = static_cast<float>(mSize.x());
    const float h = static_cast<float>(mSize.y());
    const float o = _arrowSize;

    // The arrow lies outside the box, where the parent's clip would cut it.
    nvgResetScissor(ctx);
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, x, y, w, h, static_cast<float>(mTheme->mWindowCornerRadius));
    // The arrow points back at the anchor from the facing edge; with combined flags only the first
    // match in the order Above, Right, Left, Below is drawn.
    if ((_side & Above) != 0) {
        nvgMoveTo(ctx, x + (w - o) / 2, y + h);
        nvgLineTo(ctx, x + w / 2, y + h + o);
        nvgLineTo(ctx, x + (w + o) / 2, y + h);
        nvgClosePath(ctx);
    } else if ((_side & Right) != 0) {
        nvgMoveTo(ctx, x, y + (h - o) / 2);
        nvgLineTo(ctx, x - o, y + h / 2);
        nvgLineTo(ctx, x, y + (h + o) / 2);
        nvgClosePath(ctx);
    } else if ((_side & Left) != 0) {
        nvgMoveTo(ctx, x + w, y + (h - o) / 2);
        nvgLineTo(ctx, x + w + o, y + h / 2);
        nvgLineTo(ctx, x + w, y + (h + o) / 2);
        nvgClosePath(ctx);
    } else if ((_side & Below) != 0) {
        nvgMoveTo(ctx, x + (w - o) / 2, y);
        nvgLineTo(ctx, x + w / 2, y - o);
        nvgLineTo(ctx, x + (w + o) / 2, y);
        nvgClosePath(ctx);
    }
    // Box and arrow are one path, filled once in translucent black.
    nvgFillColor(ctx, nanogui::Color(0, 0, 0, 200));
    nvgFill(ctx);

    // Children come after the background so they draw on top of it.
    nanogui::Widget::draw(ctx);
}

bool NanoguiAnchored::mouseEnterEvent(const nanogui::Vector2i& /*p*/, bool enter)
{
    mMouseFocus = enter;
    logMessage(LogLevel::debug, "Anchored", "mouse enter");
    if (_mouseEnterCallback)
        _mouseEnterCallback(enter);
    return false;
}

bool NanoguiAnchored::mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers)
{
    // The base still routes the click to children, but returning true keeps it from reaching
    // anything under the popover.
    nanogui::Widget::mouseButtonEvent(p, button, down, modifiers);
    return true;
}

bool NanoguiAnchored::mouseDragEvent(const nanogui::Vector2i& /*p*/, const nanogui::Vector2i& /*rel*/, int /*button*/,
                                     int /*modifiers*/)
{
    return true;
}

bool NanoguiAnchored::scrollEvent(const nanogui::Vector2i& p, const nanogui::Vector2f& rel)
{
    WidgetTree::offerScroll(*this, p, rel);
    return true;
}

} // namespace Vorlanex
