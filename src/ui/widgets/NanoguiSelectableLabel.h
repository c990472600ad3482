#pragma once

#include <GL/glew.h>

#include <nanogui/textbox.h>

namespace nanogui {
class Screen;
}

namespace Vorlanex {

// A read-only text whose mouse selection goes to the clipboard.
class NanoguiSelectableLabel : public virtual nanogui::TextBox {
public:
    explicit NanoguiSelectableLabel(nanogui::Widget* parent);

    // Keys never change the text.
    bool keyboardEvent(int key, int scancode, int action, int modifiers) override;
    bool keyboardCharacterEvent(unsigned int codepoint) override;
    bool mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers) override;

protected:
    // Puts the selected characters on the clipboard; false without a selection.
    bool copySelection();

private:
    nanogui::Screen* _screen;
};

} // namespace Vorlanex
