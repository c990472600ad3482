#pragma once

#include <GL/glew.h>
#include <nanogui/widget.h>

#include <functional>
#include <string>

namespace nanogui {
class Button;
class Label;
} // namespace nanogui

namespace Vorlanex {

class NanoguiBlueprint;
class NanoguiBlueprintEditor;

// The settings window's "Layout" tab: one row per component with its
// live-edit controls, and the Save button, enabled once a live edit changed
// something.
class NanoguiLayoutSettings : public virtual nanogui::Widget {
public:
    explicit NanoguiLayoutSettings(nanogui::Widget* parent);

    // Adds the component's row: its name, then its editor.
    NanoguiBlueprintEditor* addBlueprint(const std::string& name, NanoguiBlueprint* blueprint);
    // Tells the user how the last save went; after a failure Save is offered
    // again, since the layout is still unsaved.
    void showSaveResult(bool saved);

    // Called when Save is pressed.
    std::function<void()> saveCallback;

    nanogui::Widget* rows() const { return _rows; }
    nanogui::Button* saveButton() const { return _saveButton; }
    nanogui::Label* status() const { return _status; }

private:
    nanogui::Widget* _rows;
    nanogui::Button* _saveButton;
    nanogui::Label* _status;
};

} // namespace Vorlanex
