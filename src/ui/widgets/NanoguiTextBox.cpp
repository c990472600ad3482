/*
 * Wraps nanogui's text box with a TextEntry bound by reference to the box's edited text, caret and
 * selection. The entry's clipboard keys and length limit therefore act on the box's own state.
 * Each key goes to the entry first and falls through to the box when the entry declines it, and
 * the entry's outline is drawn over the box.
 */
#include "ui/widgets/NanoguiTextBox.h"

#include "ui/widgets/WidgetTree.h"

#include <nanogui/screen.h>

namespace Vorlanex {

// _entry is built after the TextBox base, so the references it takes to mValueTemp, mCursorPos and
// mSelectionPos point at members that already exist.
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
    // A refused character counts as handled, so the box never writes it.
    return _entry.refusesCharacter() || nanogui::TextBox::keyboardCharacterEvent(codepoint);
}

void NanoguiTextBox::draw(NVGcontext* ctx)
{
    nanogui::TextBox::draw(ctx);
    _entry.draw(ctx);
}

void NanoguiTextBox::edit(bool selectAll)
{
    if (!mEditable)
        return;
    nanogui::Screen* screen = WidgetTree::screenAbove(this);
    if (screen == nullptr)
        return;
    if (!focused())
        screen->updateFocus(this);
    mCursorPos = static_cast<int>(mValueTemp.size());
    // The caret sits at the byte count of the edited text; a selection anchored at 0 spans all of
    // it, and -1 means none, which is also what an empty text gets.
    mSelectionPos = selectAll && !mValueTemp.empty() ? 0 : -1;
}

} // namespace Vorlanex
