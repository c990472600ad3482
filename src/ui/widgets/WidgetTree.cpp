#include "ui/widgets/WidgetTree.h"

#include <nanogui/screen.h>

namespace Vorlanex::WidgetTree {

namespace {

// The screen's drag target is protected and has no setter.
struct PressAccess : nanogui::Screen {
    static nanogui::Widget*& widget(nanogui::Screen& screen) { return screen.*(&PressAccess::mDragWidget); }
    static bool& active(nanogui::Screen& screen) { return screen.*(&PressAccess::mDragActive); }
};

} // namespace

nanogui::Screen* screenAbove(nanogui::Widget* widget)
{
    for (nanogui::Widget* w = widget; w != nullptr; w = w->parent())
        if (auto* screen = dynamic_cast<nanogui::Screen*>(w))
            return screen;
    return nullptr;
}

bool offerScroll(nanogui::Widget& widget, const nanogui::Vector2i& p, const nanogui::Vector2f& rel)
{
    const nanogui::Vector2i local = p - widget.position();
    const auto& children = widget.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        nanogui::Widget* child = *it;
        if (child->visible() && child->contains(local) && child->scrollEvent(local, rel))
            return true;
    }
    return false;
}

bool offerButton(nanogui::Widget& widget, const nanogui::Vector2i& p, int button, bool down, int modifiers)
{
    const nanogui::Vector2i local = p - widget.position();
    const auto& children = widget.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        nanogui::Widget* child = *it;
        if (child->visible() && child->contains(local) && child->mouseButtonEvent(local, button, down, modifiers))
            return true;
    }
    return false;
}

void holdPress(nanogui::Widget& widget)
{
    nanogui::Screen* screen = screenAbove(&widget);
    if (screen == nullptr || screen == &widget)
        return;
    PressAccess::widget(*screen) = &widget;
    PressAccess::active(*screen) = true;
}

} // namespace Vorlanex::WidgetTree
