/*
 * Draws a filled pane with an optional header strip, lays out its children vertically whenever a
 * relayout is requested, and moves itself with left-button drags that start on the header.
 * Children see presses and motions first. The pane then swallows every press and scroll, and hands
 * keys to its owner's callbacks.
 */
#include "ui/widgets/NanoguiDraggablePane.h"

#include "ui/widgets/WidgetTree.h"

#include <nanogui/layout.h>
#include <nanogui/opengl.h>

#include <algorithm>

namespace Vorlanex {

NanoguiDraggablePane::NanoguiDraggablePane(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Minimum, 0, 1));
}

void NanoguiDraggablePane::draw(NVGcontext* ctx)
{
    // The flag starts true, so the first draw lays the pane out; setRelayout(true) asks for it
    // again.
    if (_relayout) {
        performLayout(ctx);
        _relayout = false;
    }
    // Over another panel the pane is opaque, so that the two never mix.
    WidgetTree::hideSiblingsBelow(ctx, *this, _backgroundColor);
    const float x = static_cast<float>(mPos.x());
    const float y = static_cast<float>(mPos.y());
    nvgBeginPath(ctx);
    nvgRect(ctx, x, y, static_cast<float>(mSize.x()), static_cast<float>(mSize.y()));
    nvgFillColor(ctx, _backgroundColor);
    nvgFill(ctx);
    if (_headerHeight > 0) {
        nvgBeginPath(ctx);
        nvgRect(ctx, x, y, static_cast<float>(mSize.x()), static_cast<float>(_headerHeight));
        nvgFillColor(ctx, _headerColor);
        nvgFill(ctx);
    }
    nanogui::Widget::draw(ctx);
}

bool NanoguiDraggablePane::mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers)
{
    const bool taken = nanogui::Widget::mouseButtonEvent(p, button, down, modifiers);
    // A press that a child takes never starts a drag. A free press starts one only inside the
    // grip, measured from the pane's top: with a 20-pixel header, a press 25 pixels down does not.
    if (!down) {
        _dragging = false;
    } else if (taken) {
        _dragging = false;
    } else {
        const nanogui::Vector2i local = p - mPos;
        const int grip = _headerHeight > 0 ? _headerHeight : mSize.y();
        _dragging = local.x() >= 0 && local.x() <= mSize.x() && local.y() >= 0 && local.y() <= grip;
    }
    // Always handled, so presses never reach what lies under the pane.
    return true;
}

bool NanoguiDraggablePane::mouseMotionEvent(const nanogui::Vector2i& p, const nanogui::Vector2i& rel, int button,
                                            int modifiers)
{
    if (nanogui::Widget::mouseMotionEvent(p, rel, button, modifiers))
        return true;
    if ((button & (1 << GLFW_MOUSE_BUTTON_LEFT)) == 0 || !_dragging)
        return false;
    nanogui::Vector2i position = mPos + rel;
    // With a parent 800 wide and a pane 900 wide the room is -100, so x ends at -100.
    const nanogui::Vector2i room = mParent != nullptr ? mParent->size() - mSize : nanogui::Vector2i(0, 0);
    // The far bound last: a pane larger than its parent keeps its far edge in.
    position = position.cwiseMax(nanogui::Vector2i(0, 0)).cwiseMin(room);
    setPosition(position);
    return true;
}

bool NanoguiDraggablePane::keyboardEvent(int key, int scancode, int action, int modifiers)
{
    // Without a callback the key is left unhandled.
    return _keyCallback ? _keyCallback(key, scancode, action, modifiers) : false;
}

bool NanoguiDraggablePane::keyboardCharacterEvent(unsigned int codepoint)
{
    return _charCallback ? _charCallback(static_cast<int>(codepoint)) : false;
}

bool NanoguiDraggablePane::scrollEvent(const nanogui::Vector2i& p, const nanogui::Vector2f& rel)
{
    WidgetTree::offerScroll(*this, p, rel);
    return true;
}

} // namespace Vorlanex
