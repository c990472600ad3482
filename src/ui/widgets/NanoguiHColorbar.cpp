/*
 * Draws a colour table as a gradient image from makeGradientPaint, or one plain colour when stops
 * is empty. The image is cached in _image together with the NanoVG context that made it. It is
 * rebuilt at the draw after dirty is set, by sizing or by the owner. Pointer events become a
 * vertical position through positionOf and go to the click, motion and drag-end callbacks, along
 * with the half the last press landed in.
 */
#include "ui/widgets/NanoguiHColorbar.h"

#include "runtime/Log.h"
#include "ui/widgets/GradientPaint.h"
#include "ui/widgets/WidgetTree.h"

#include <nanogui/opengl.h>
#include <nanogui/screen.h>

#include <numbers>

namespace Vorlanex {

NanoguiHColorbar::NanoguiHColorbar(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    // The default is 50 by 10, and preferredSize returns this fixed size.
    nanogui::Widget::setFixedSize({50, 10});
}

NanoguiHColorbar::~NanoguiHColorbar()
{
    // Only through the live screen that made it: a screen being destroyed
    // deletes NanoVG with all of its images.
    nanogui::Screen* screen = WidgetTree::screenAbove(this);
    // The image is deleted only when the screen's current context is the one that made it.
    if (_image != -1 && screen != nullptr && screen->nvgContext() == _imageContext)
        nvgDeleteImage(_imageContext, _image);
}

// After this, _image is -1, so the next gradient draw builds a new image.
void NanoguiHColorbar::releaseImage()
{
    if (_image != -1 && _imageContext != nullptr)
        nvgDeleteImage(_imageContext, _image);
    _image = -1;
}

nanogui::Vector2i NanoguiHColorbar::preferredSize(NVGcontext* /*ctx*/) const
{
    return mFixedSize;
}

void NanoguiHColorbar::setSize(const nanogui::Vector2i& size)
{
    nanogui::Widget::setSize(size);
    dirty = true;
}

void NanoguiHColorbar::setBarSize(const nanogui::Vector2i& size)
{
    nanogui::Widget::setFixedSize(size);
    dirty = true;
}

void NanoguiHColorbar::draw(NVGcontext* ctx)
{
    nanogui::Widget::draw(ctx);
    const float x = static_cast<float>(mPos.x());
    const float y = static_cast<float>(mPos.y());
    const float w = static_cast<float>(mSize.x());
    const float h = static_cast<float>(mSize.y());
    nvgBeginPath(ctx);
    nvgRect(ctx, x, y, w, h);
    // With no stops the bar is filled with color at full alpha, and no image is made.
    if (stops.empty()) {
        nvgFillColor(ctx, nvgRGBA(color.r, color.g, color.b, 255));
        nvgFill(ctx);
        return;
    }
    NVGpaint paint;
    if (dirty || _image == -1) {
        releaseImage();
        const GradientPaint gradient = orientation == Vertical ? makeGradientPaint(ctx, stops, x, y, x, y - h)
                                                               : makeGradientPaint(ctx, stops, x, y, x + w, y);
        paint = gradient.paint;
        _image = gradient.image;
        _imageContext = ctx;
        dirty = false;
    } else if (orientation == Vertical) {
        paint = nvgImagePattern(ctx, x, y, h, h, static_cast<float>(-std::numbers::pi / 2), _image, 1.f);
    } else {
        paint = nvgImagePattern(ctx, x, y, w, w, 0.f, _image, 1.f);
    }
    nvgFillPaint(ctx, paint);
    nvgFill(ctx);
}

bool NanoguiHColorbar::positionOf(const nanogui::Vector2i& p, float& position) const
{
    const int h = mSize.y();
    if (h <= 0)
        return false;
    // Example: for a bar at y 100 with height 20, a point at y 115 gives (100 + 20 - 115) / 20 =
    // 0.25. Points above or below the bar fall outside [0, 1].
    position = static_cast<float>(mPos.y() + h - p.y()) / static_cast<float>(h);
    return true;
}

bool NanoguiHColorbar::mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers)
{
    nanogui::Widget::mouseButtonEvent(p, button, down, modifiers);
    if (down) {
        // The half is fixed at press and measured from the top. Example: a press 4 pixels below
        // the top of a 20-pixel bar is in the upper half.
        _upperHalf = p.y() - mPos.y() < mSize.y() * 0.5;
        logMessage(LogLevel::debug, "NanoguiColorbar", "mouse down at {} / {}", p.y(), mSize.y());
        return true;
    }
    // A bar without height reports nothing.
    float position = 0.f;
    const bool placed = positionOf(p, position);
    // A release after a drag goes only to dragEndCallback, and a release without one is a click
    // for _callback. Either way the drag ends.
    if (_dragging) {
        if (dragEndCallback && placed)
            dragEndCallback(_upperHalf, position);
    } else if (_callback && placed) {
        _callback(name, stops, button, position, _upperHalf);
    }
    _dragging = false;
    return true;
}

bool NanoguiHColorbar::mouseDragEvent(const nanogui::Vector2i& p, const nanogui::Vector2i& /*rel*/, int /*button*/,
                                      int /*modifiers*/)
{
    _dragging = true;
    float position = 0.f;
    if (motionCallback && positionOf(p, position))
        motionCallback(_upperHalf, position);
    return true;
}

bool NanoguiHColorbar::mouseMotionEvent(const nanogui::Vector2i& p, const nanogui::Vector2i& /*rel*/, int /*button*/,
                                        int /*modifiers*/)
{
    float position = 0.f;
    // Hovering reports the half of the last press, since _upperHalf changes only on a press.
    if (motionCallback && positionOf(p, position))
        motionCallback(_upperHalf, position);
    return true;
}

} // namespace Vorlanex
