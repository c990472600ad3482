#pragma once

#include <GL/glew.h>

#include <nanogui/checkbox.h>

#include <string>

namespace Vorlanex {

// A nanogui check box outlined around its box, which remembers the keyboard
// modifiers of the last click so that its owner's toggle callback can tell a
// shift-click.
class NanoguiCheckbox : public virtual nanogui::CheckBox {
public:
    NanoguiCheckbox(nanogui::Widget* parent, const std::string& caption);

    void draw(NVGcontext* ctx) override;
    bool mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers) override;

    void setOutlineColor(const nanogui::Color& color) { _outlineColor = color; }
    const nanogui::Color& outlineColor() const { return _outlineColor; }
    // Modifier bits (GLFW_MOD_*) of the last mouse button event.
    int modifiers() const { return _modifiers; }

private:
    nanogui::Color _outlineColor{150, 150, 150, 150};
    int _modifiers = 0;
};

} // namespace Vorlanex
