/*
 * Builds the Layout tab as a vertical stack: a description, a two-column grid of component names
 * and editors, the Save button and a status label. Any editor's modification enables Save and
 * clears the status. Pressing Save disables Save and hands over to saveCallback, whose outcome
 * comes back through showSaveResult.
 */
#include "ui/NanoguiLayoutSettings.h"

#include "ui/NanoguiBlueprintEditor.h"

#include <nanogui/button.h>
#include <nanogui/label.h>
#include <nanogui/layout.h>
#include <nanogui/screen.h>

namespace Vorlanex {

namespace {

constexpr int kSaveGlyph = 0xf239;
const nanogui::Color kSavedColour(120, 220, 120, 255);
const nanogui::Color kFailedColour(250, 90, 90, 255);

} // namespace

NanoguiLayoutSettings::NanoguiLayoutSettings(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    using nanogui::Alignment;
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, Alignment::Middle, 0, 10));

    auto* description = new nanogui::Label(this, "Modify the size and position of user interface elements", "sans");
    description->setFixedWidth(300);

    // With two columns, each addBlueprint fills one row: the name label takes the first cell and
    // its editor the second.
    _rows = new nanogui::Widget(this);
    auto* grid = new nanogui::GridLayout(nanogui::Orientation::Horizontal, 2, Alignment::Middle, 2, 2);
    grid->setColAlignment(Alignment::Middle);
    grid->setRowAlignment(Alignment::Middle);
    _rows->setLayout(grid);

    _saveButton = new nanogui::Button(this, "Save", kSaveGlyph);
    _saveButton->setFixedSize({75, 30});
    _saveButton->setBackgroundColor(nanogui::Color(30, 135, 50, 250));
    // There is nothing to save until an editor reports a change.
    _saveButton->setEnabled(false);
    _saveButton->setCallback([this] {
        // Enabled again by the next change, or by a failed save reported
        // from within the callback.
        _saveButton->setEnabled(false);
        _status->setCaption("");
        if (saveCallback)
            saveCallback();
    });

    _status = new nanogui::Label(this, "", "sans");
}

NanoguiBlueprintEditor* NanoguiLayoutSettings::addBlueprint(const std::string& name, NanoguiBlueprint* blueprint)
{
    auto* label = new nanogui::Label(_rows, name, "sans-bold");
    label->setFontSize(16);
    auto* editor = new NanoguiBlueprintEditor(_rows, blueprint);
    editor->modifiedCallback = [this] {
        _saveButton->setEnabled(true);
        _status->setCaption("");
    };
    return editor;
}

void NanoguiLayoutSettings::showSaveResult(bool saved)
{
    _status->setCaption(saved ? "Layout saved" : "Could not save layout");
    _status->setColor(saved ? kSavedColour : kFailedColour);
    // Save is disabled after a success and enabled again after a failure. The screen is then laid
    // out again because the status caption changed.
    _saveButton->setEnabled(!saved);
    if (nanogui::Screen* screen = this->screen())
        screen->performLayout();
}

} // namespace Vorlanex
