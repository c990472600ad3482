/*
 * Gives a placeable component its usual behaviour on top of its nanogui widget. Each setter writes
 * the widget's own field and returns whether anything changed. A real change of fixed size is also
 * passed to the single resize callback.
 */
#include "ui/NanoguiComponent.h"

namespace Vorlanex {

NanoguiComponent::NanoguiComponent(nanogui::Widget* parent) : nanogui::Widget(parent) {}

bool NanoguiComponent::setPosition(int x, int y)
{
    mPos = nanogui::Vector2i(x, y);
    return true;
}

bool NanoguiComponent::setFixedSize(int width, int height)
{
    // The old size is kept so the callback runs only on a real change; setting the same size again
    // returns false and calls nothing.
    nanogui::Vector2i old = mFixedSize;
    mFixedSize = nanogui::Vector2i(width, height);
    bool changed = old != mFixedSize;
    if (changed && _resizeCallback)
        _resizeCallback(this);
    return changed;
}

bool NanoguiComponent::setVisible(bool visible)
{
    bool was = this->visible();
    mVisible = visible;
    return was != visible;
}

bool NanoguiComponent::visible()
{
    return mVisible;
}

bool NanoguiComponent::requestLayout()
{
    // True only for the call that raises the flag; calls that come before a draw clears it return
    // false.
    bool wasPending = layoutPending;
    layoutPending = true;
    return !wasPending;
}

bool NanoguiComponent::setName(const std::string& name)
{
    bool changed = name != _name;
    _name = name;
    return changed;
}

bool NanoguiComponent::setResizeCallback(const ResizeCallback& callback)
{
    // The first callback stays, and a later one is refused with false.
    if (_resizeCallback)
        return false;
    _resizeCallback = callback;
    return true;
}

} // namespace Vorlanex
