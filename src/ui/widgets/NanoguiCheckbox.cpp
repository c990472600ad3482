/*
 * A check box that strokes an outline around its square after the standard drawing. It handles
 * clicks itself so it can record the modifier keys before toggling.
 */
#include "ui/widgets/NanoguiCheckbox.h"

#include <nanogui/opengl.h>

namespace Vorlanex {

NanoguiCheckbox::NanoguiCheckbox(nanogui::Widget* parent, const std::string& caption)
    : nanogui::CheckBox(parent, caption)
{
}

void NanoguiCheckbox::draw(NVGcontext* ctx)
{
    nanogui::CheckBox::draw(ctx);
    const float side = static_cast<float>(mSize.y()) - 2.f;
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, static_cast<float>(mPos.x()) + 1, static_cast<float>(mPos.y()) + 1, side, side, 3.f);
    nvgStrokeColor(ctx, _outlineColor);
    nvgStroke(ctx);
}

bool NanoguiCheckbox::mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers)
{
    // Stored first so that the toggle callback below already sees this click's modifiers.
    _modifiers = modifiers;
    nanogui::Widget::mouseButtonEvent(p, button, down, modifiers);
    if (button != GLFW_MOUSE_BUTTON_LEFT || !mEnabled)
        return false;
    if (down) {
        mPushed = true;
        return true;
    }
    // Toggles only when the release lands over the box after a press on it.
    if (mPushed && contains(p)) {
        mChecked = !mChecked;
        if (mCallback)
            mCallback(mChecked);
    }
    mPushed = false;
    return true;
}

} // namespace Vorlanex
