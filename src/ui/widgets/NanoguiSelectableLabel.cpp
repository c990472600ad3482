/*
 * A TextBox left editable so that nanogui lets the mouse place a cursor and select text, while
 * both key handlers return false so no typing reaches it. On each button release, the selected
 * range is copied to the clipboard through the GLFW window of the screen found above the parent at
 * construction.
 */
#include "ui/widgets/NanoguiSelectableLabel.h"

#include "ui/widgets/WidgetTree.h"

#include <nanogui/opengl.h>
#include <nanogui/screen.h>

#include <algorithm>

namespace Vorlanex {

NanoguiSelectableLabel::NanoguiSelectableLabel(nanogui::Widget* parent)
    : nanogui::TextBox(parent, ""), _screen(WidgetTree::screenAbove(parent))
{
    // Being editable is what lets TextBox take a cursor and a selection from the mouse.
    setEditable(true);
}

bool NanoguiSelectableLabel::keyboardEvent(int, int, int, int)
{
    return false;
}

bool NanoguiSelectableLabel::keyboardCharacterEvent(unsigned int)
{
    return false;
}

bool NanoguiSelectableLabel::mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers)
{
    const bool handled = nanogui::TextBox::mouseButtonEvent(p, button, down, modifiers);
    // The copy runs after TextBox has updated the cursor and selection for this release.
    if (!down)
        copySelection();
    return handled;
}

bool NanoguiSelectableLabel::copySelection()
{
    // A position of -1 means there is no cursor or no selection.
    if (mSelectionPos < 0 || mCursorPos < 0 || _screen == nullptr || _screen->glfwWindow() == nullptr)
        return false;
    const auto size = static_cast<int>(mValueTemp.size());
    // Either end may come first, and both are clamped to the text: a cursor at 7 with a selection
    // at 3 copies characters 3 to 6.
    const int begin = std::clamp(std::min(mCursorPos, mSelectionPos), 0, size);
    const int end = std::clamp(std::max(mCursorPos, mSelectionPos), 0, size);
    const std::string selected = mValueTemp.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
    glfwSetClipboardString(_screen->glfwWindow(), selected.c_str());
    return true;
}

} // namespace Vorlanex
