#pragma once

#include <GL/glew.h>

#include <nanogui/textbox.h>

#include <string>

namespace Vorlanex {

// A plain text entry whose copy, cut and paste keys work in any panel.
class NanoguiTextBox : public virtual nanogui::TextBox {
public:
    explicit NanoguiTextBox(nanogui::Widget* parent, const std::string& value = "");

    bool keyboardEvent(int key, int scancode, int action, int modifiers) override;
};

} // namespace Vorlanex
