/*
 * Provides the common body of the polygon and polyline dialogs: an info box for rows that
 * subclasses add and a row of extract, delete and edit buttons whose clicks go out through public
 * callbacks. enable and disable show and hide it and reset the buttons; the edit toggle locks
 * extract and delete while pushed. The Delete key acts as the delete button whenever that button
 * is enabled.
 */
#include "ui/views/NanoguiShapeDialog.h"

#include "runtime/Log.h"
#include "ui/views/ButtonsBand.h"
#include "ui/widgets/NanoguiAttribute.h"

#include <GLFW/glfw3.h>
#include <nanogui/entypo.h>
#include <nanogui/layout.h>

namespace Vorlanex {

namespace {

nanogui::Button* button(nanogui::Widget* parent, int glyph, const char* tooltip)
{
    auto* widget = new nanogui::Button(parent, "", glyph);
    widget->setTooltip(tooltip);
    widget->setFixedSize({20, 20});
    return widget;
}

} // namespace

NanoguiShapeDialog::NanoguiShapeDialog(nanogui::Widget* parent, const Texts& texts)
    : nanogui::Widget(parent), _texts(texts)
{
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Fill, 0, 6));

    _infoBox = new nanogui::Widget(this);
    _infoBox->setFixedWidth(360);
    _infoBox->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Minimum, 3, 0));

    buttonsRow = new nanogui::Widget(this);
    buttonsRow->setFixedWidth(360);
    buttonsRow->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 2, 4));
    extractButton = button(buttonsRow, ENTYPO_ICON_PUBLISH, texts.extractTooltip);
    extractButton->setCallback([this] {
        if (extractCallback)
            extractCallback();
    });
    deleteButton = button(buttonsRow, ENTYPO_ICON_TRASH, texts.deleteTooltip);
    deleteButton->setCallback([this] {
        if (deleteCallback)
            deleteCallback();
    });
    editButton = button(buttonsRow, ENTYPO_ICON_SHARE, texts.editTooltip);
    editButton->setFlags(nanogui::Button::ToggleButton);
    // While editing, extract and delete are disabled, which also blocks the Delete key;
    // keepSelected is true since the user toggled the edit.
    editButton->setChangeCallback([this](bool pushed) {
        extractButton->setEnabled(!pushed);
        deleteButton->setEnabled(!pushed);
        fireEdit(pushed, true);
    });

    // Shown by enable only.
    setVisible(false);
}

NanoguiAttribute* NanoguiShapeDialog::addRow(const char* label, const char* value)
{
    auto* row = new NanoguiAttribute(_infoBox);
    row->name()->setCaption(label);
    row->value()->setCaption(value);
    return row;
}

void NanoguiShapeDialog::enable(const RenderableId& id)
{
    // The picked id is replaced even when already shown, so picking another shape reuses the
    // dialog without resetting its buttons.
    pickedId = id;
    logMessage(LogLevel::debug, _texts.logSource, "enable");
    if (visible())
        return;
    extractButton->setEnabled(true);
    deleteButton->setEnabled(true);
    editButton->setEnabled(true);
    editButton->setPushed(false);
    setVisible(true);
}

void NanoguiShapeDialog::disable()
{
    logMessage(LogLevel::debug, _texts.logSource, "disable");
    if (!visible())
        return;
    extractButton->setEnabled(false);
    deleteButton->setEnabled(false);
    editButton->setEnabled(false);
    editButton->setPushed(false);
    // Editing is reported as ended without keeping the selection, so an edit ends with the dialog.
    fireEdit(false, false);
    setVisible(false);
}

bool NanoguiShapeDialog::keyboardEvent(int key, int, int action, int)
{
    if (key != GLFW_KEY_DELETE || (action != GLFW_PRESS && action != GLFW_REPEAT))
        return false;
    // Returning false lets the key go on to other widgets when deleting is unavailable, such as
    // while editing or after disable.
    if (!deleteButton->enabled() || !deleteCallback)
        return false;
    deleteCallback();
    return true;
}

void NanoguiShapeDialog::draw(NVGcontext* ctx)
{
    // The band behind the buttons is drawn before the children, so the buttons appear over it.
    drawButtonsBand(ctx, mPos, *buttonsRow);
    nanogui::Widget::draw(ctx);
}

void NanoguiShapeDialog::fireEdit(bool editing, bool keepSelected)
{
    if (editCallback)
        editCallback(editing, keepSelected);
}

} // namespace Vorlanex
