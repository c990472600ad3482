#include "ui/widgets/NanoguiTextBox.h"

#include "ui/widgets/TextClipboard.h"

namespace Vorlanex {

NanoguiTextBox::NanoguiTextBox(nanogui::Widget* parent, const std::string& value) : nanogui::TextBox(parent, value) {}

bool NanoguiTextBox::keyboardEvent(int key, int scancode, int action, int modifiers)
{
    const TextClipboard::Action clipboard = TextClipboard::shortcut(key, action, modifiers);
    if (clipboard == TextClipboard::None)
        return nanogui::TextBox::keyboardEvent(key, scancode, action, modifiers);
    if (!mEditable || !focused())
        return false;
    TextClipboard::apply(clipboard, *this, mValueTemp, mCursorPos, mSelectionPos);
    return true;
}

} // namespace Vorlanex
