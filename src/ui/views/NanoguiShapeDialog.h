#pragma once

#include "data/RenderableId.h"

#include <GL/glew.h>

#include <nanogui/button.h>
#include <nanogui/widget.h>

#include <functional>
#include <string>

namespace Vorlanex {

class NanoguiAttribute;

// What the polygon and polyline dialogs share: the three actions on a picked
// user shape (extract its data, delete it, edit its vertices), which only
// report through callbacks. While the shape is edited, extract and delete
// are disabled, so that neither a click nor the Delete key touches it.
class NanoguiShapeDialog : public virtual nanogui::Widget {
public:
    // (editing, keepSelected)
    using EditCallback = std::function<void(const bool&, const bool&)>;

    // Shows the dialog with every action enabled, unless it is already shown.
    void enable(const RenderableId& id);
    // Hides a shown dialog, ending an edition in progress.
    void disable();

    // Delete, pressed or repeated, deletes the shape.
    bool keyboardEvent(int key, int scancode, int action, int modifiers) override;
    void draw(NVGcontext* ctx) override;

    nanogui::Widget* buttonsRow = nullptr;
    nanogui::Button* extractButton = nullptr;
    nanogui::Button* deleteButton = nullptr;
    nanogui::Button* editButton = nullptr;
    std::function<void()> extractCallback;
    std::function<void()> deleteCallback;
    EditCallback editCallback;
    RenderableId pickedId;

protected:
    struct Texts {
        const char* logSource;
        const char* extractTooltip;
        const char* deleteTooltip;
        const char* editTooltip;
    };

    // Builds the information box (filled by the derived dialog through
    // addRow) and the buttons under it; the dialog starts hidden.
    NanoguiShapeDialog(nanogui::Widget* parent, const Texts& texts);

    NanoguiAttribute* addRow(const char* label, const char* value);

private:
    void fireEdit(bool editing, bool keepSelected);

    nanogui::Widget* _infoBox = nullptr;
    Texts _texts;
};

} // namespace Vorlanex
