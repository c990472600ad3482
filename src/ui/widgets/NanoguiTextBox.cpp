#include "ui/widgets/NanoguiTextBox.h"

namespace Vorlanex {

NanoguiTextBox::NanoguiTextBox(nanogui::Widget* parent, const std::string& value, size_t maxLength)
    : nanogui::TextBox(parent, value), _entry(*this, mValueTemp, mCursorPos, mSelectionPos, maxLength)
{
}

bool NanoguiTextBox::keyboardEvent(int key, int scancode, int action, int modifiers)
{
    return _entry.keyboardEvent(key, action, modifiers) ||
           nanogui::TextBox::keyboardEvent(key, scancode, action, modifiers);
}

bool NanoguiTextBox::keyboardCharacterEvent(unsigned int codepoint)
{
    return _entry.refusesCharacter() || nanogui::TextBox::keyboardCharacterEvent(codepoint);
}

void NanoguiTextBox::draw(NVGcontext* ctx)
{
    nanogui::TextBox::draw(ctx);
    _entry.draw(ctx);
}

} // namespace Vorlanex
