#pragma once

#include "ui/widgets/TextEntry.h"

#include <GL/glew.h>

#include <nanogui/textbox.h>

#include <string>

namespace Vorlanex {

// A plain text entry whose copy, cut and paste keys work in any panel and
// whose text never passes its length.
class NanoguiTextBox : public virtual nanogui::TextBox {
public:
    explicit NanoguiTextBox(nanogui::Widget* parent, const std::string& value = "",
                            size_t maxLength = TextEntry::longest);

    bool keyboardEvent(int key, int scancode, int action, int modifiers) override;
    bool keyboardCharacterEvent(unsigned int codepoint) override;
    void draw(NVGcontext* ctx) override;

    // Takes the keyboard with the caret after the text, all of it selected
    // when asked, as after a click and Control+A.
    void edit(bool selectAll);

    const std::string& editedText() const { return mValueTemp; }
    TextEntry& textEntry() { return _entry; }
    const TextEntry& textEntry() const { return _entry; }

private:
    TextEntry _entry;
};

} // namespace Vorlanex
