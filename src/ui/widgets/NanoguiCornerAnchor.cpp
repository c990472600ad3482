/*
 * Keeps a box in one corner of its parent and paints it as a grey gradient that is rounded only at
 * the corner facing away from the anchor. updatePosition recomputes the radii and the position,
 * then reports the new geometry. The sizing overrides call it, so a resize places the box again. A
 * Shift+left release moves the box to the next listed corner.
 */
#include "ui/widgets/NanoguiCornerAnchor.h"

#include <nanogui/opengl.h>

#include <algorithm>
#include <cmath>

namespace Vorlanex {

NanoguiCornerAnchor::NanoguiCornerAnchor(nanogui::Widget* parent) : nanogui::Widget(parent) {}

void NanoguiCornerAnchor::updatePosition()
{
    std::fill(std::begin(_radii), std::end(_radii), uint16_t{0});
    // Half the width, rounded down: a 41-pixel-wide anchor gets radius 20. A corner value of 4 or
    // more leaves every corner square and places the box at the top left.
    const auto inner = static_cast<uint16_t>(std::floor(width() * 0.5));
    // The corner diagonally opposite to the anchored one is the inner one.
    if (_corner < 4)
        _radii[3 - _corner] = inner;

    const int parentWidth = parent() != nullptr ? parent()->width() : 0;
    const int parentHeight = parent() != nullptr ? parent()->height() : 0;
    const bool right = _corner == TopRight || _corner == BottomRight;
    const bool bottom = _corner == BottomLeft || _corner == BottomRight;
    nanogui::Widget::setPosition({right ? parentWidth - width() : 0, bottom ? parentHeight - height() : 0});
    if (_positionCallback)
        _positionCallback(mPos.x(), mPos.y(), width(), height());
}

void NanoguiCornerAnchor::setSize(const nanogui::Vector2i& size)
{
    nanogui::Widget::setSize(size);
    updatePosition();
}

void NanoguiCornerAnchor::setFixedSize(const nanogui::Vector2i& size)
{
    nanogui::Widget::setFixedSize(size);
    updatePosition();
}

void NanoguiCornerAnchor::draw(NVGcontext* ctx)
{
    const float x = static_cast<float>(mPos.x());
    const float y = static_cast<float>(mPos.y());
    const float w = static_cast<float>(mSize.x());
    const float h = static_cast<float>(mSize.y());
    NVGpaint paint = nvgLinearGradient(ctx, x, y, x, y + h, nanogui::Color(130, 130, 130, 180),
                                       nanogui::Color(60, 60, 60, 230));
    nvgBeginPath(ctx);
    // nanovg takes the radii clockwise, while the array follows the enum order, so the two bottom
    // entries trade places here.
    nvgRoundedRectVarying(ctx, x, y, w, h, _radii[TopLeft], _radii[TopRight], _radii[BottomRight],
                          _radii[BottomLeft]);
    nvgFillPaint(ctx, paint);
    nvgFill(ctx);
    nanogui::Widget::draw(ctx);
}

bool NanoguiCornerAnchor::mouseButtonEvent(const nanogui::Vector2i& /*p*/, int button, bool down, int modifiers)
{
    // Acts only on release, and always reports the event handled, so presses never reach widgets
    // beneath.
    if (button == GLFW_MOUSE_BUTTON_LEFT && !down) {
        if ((modifiers & GLFW_MOD_SHIFT) != 0)
            nextCorner();
        else if (_clickCallback)
            _clickCallback();
    }
    return true;
}

void NanoguiCornerAnchor::nextCorner()
{
    if (_corners.empty())
        return;
    auto found = std::find(_corners.begin(), _corners.end(), _corner);
    // A corner missing from the list, or the last one, wraps to the first. A list holding only the
    // current corner changes nothing and fires no callback.
    uint8_t next = (found == _corners.end() || found + 1 == _corners.end()) ? _corners.front() : *(found + 1);
    if (next != _corner) {
        const uint8_t previous = _corner;
        _corner = next;
        updatePosition();
        if (_cornerCallback)
            _cornerCallback(previous);
    }
}

} // namespace Vorlanex
