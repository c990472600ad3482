/*
 * Builds one component's row in the Layout tab: two icons coloured and captioned by whether the
 * component can move and resize, and a toggle whose popup holds the conversion choices. Pushing
 * the toggle turns live edit on and shows the frame. Releasing it hides the frame; only when a
 * drag changed the frame does it turn the pixels into texts, place the component there, lay the
 * screen out again and fire modifiedCallback.
 */
#include "ui/NanoguiBlueprintEditor.h"

#include "runtime/Log.h"
#include "ui/IComponent.h"
#include "ui/NanoguiBlueprint.h"
#include "ui/NanoguiBlueprintLiveedit.h"
#include "ui/widgets/NanoguiIcon.h"

#include <nanogui/layout.h>
#include <nanogui/popup.h>
#include <nanogui/popupbutton.h>
#include <nanogui/screen.h>
#include <nanogui/theme.h>

#include <string>
#include <utility>

namespace Vorlanex {

namespace {

constexpr int kMoveGlyph = 0xf168;
constexpr int kResizeGlyph = 0xf233;

NanoguiIcon* rightIcon(nanogui::Widget* parent, int glyph, bool allowed, const std::string& allowedTip,
                       const std::string& refusedTip)
{
    const nanogui::Color enabled(230, 230, 230, 230);
    // An allowed icon is light grey at size 18; a refused one takes the theme's disabled colour at
    // size 14.
    auto* icon = new NanoguiIcon(parent, glyph, allowed ? enabled : parent->theme()->mDisabledTextColor);
    icon->setFixedSize({20, 20});
    icon->setFontSize(allowed ? 18 : 14);
    icon->setTooltip(allowed ? allowedTip : refusedTip);
    return icon;
}

} // namespace

NanoguiBlueprintEditor::NanoguiBlueprintEditor(nanogui::Widget* parent, NanoguiBlueprint* blueprint)
    : nanogui::Widget(parent), _blueprint(blueprint)
{
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 0, 3));
    IComponent* component = blueprint->component();
    // Without a component neither is allowed, and the toggle below stays disabled.
    bool movable = component != nullptr && component->isMovable();
    bool resizable = component != nullptr && component->isResizable();

    _moveIcon = rightIcon(this, kMoveGlyph, movable, "Component can be moved using live edit",
                          "Component has fixed position");
    _resizeIcon = rightIcon(this, kResizeGlyph, resizable,
                            "Component can be resized using live edit (min dimensions: " + blueprint->minWidth() +
                                " x " + blueprint->minHeight(),
                            "Component has fixed size");

    _toggle = new nanogui::PopupButton(this, "Live edit", 0);
    _toggle->setFixedSize({50, 20});
    _toggle->setFontSize(14);
    _toggle->setFlags(nanogui::Button::ToggleButton);
    _toggle->setEnabled(movable || resizable);
    nanogui::Popup* popup = _toggle->popup();
    popup->setFixedSize({157, 132});
    popup->setVisible(false);
    _liveedit = new NanoguiBlueprintLiveedit(popup, blueprint);
    _toggle->setChangeCallback([this](bool pushed) { onToggle(pushed); });

    // Hides frame and handle at the start, and gives the component, if any, back the visibility it
    // had when it was set.
    blueprint->showFrame(false);
}

void NanoguiBlueprintEditor::onToggle(bool pushed)
{
    if (pushed) {
        _blueprint->liveEdit = true;
        _blueprint->showFrame(true);
        logMessage(LogLevel::debug, "NanoguiBlueprint", "Start editing");
        return;
    }
    _blueprint->liveEdit = false;
    _blueprint->showFrame(false);
    // Reads and clears the flag in one step; an unchanged frame leaves everything placed as
    // before.
    if (!std::exchange(_blueprint->modified, false))
        return;

    std::string x, y, width, height;
    _liveedit->convert(x, y, width, height);
    // Only stored, not evaluated again: the component takes the frame's pixels directly, and the
    // frame's size already includes the extra size that resizeAuto added.
    _blueprint->storeGeometry(x, y, width, height);
    if (IComponent* component = _blueprint->component()) {
        nanogui::Vector2i position = _blueprint->position();
        nanogui::Vector2i size = _blueprint->size();
        component->setPosition(position.x(), position.y());
        component->setFixedSize(size.x(), size.y());
        component->requestLayout();
    }
    if (nanogui::Screen* screen = this->screen())
        screen->performLayout();
    if (modifiedCallback)
        modifiedCallback();
}

} // namespace Vorlanex
