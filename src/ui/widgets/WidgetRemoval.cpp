/*
 * Detaches a widget subtree from the screen's focus and drag state before removing it from its
 * parent. releaseFromScreen moves the focus to the widget's parent when anything inside is
 * focused. It also clears the screen's drag target when that target lies within the subtree.
 * removeChild and removeChildren call it before each removal.
 */
#include "ui/widgets/WidgetRemoval.h"

#include "ui/widgets/WidgetTree.h"

#include <nanogui/screen.h>

namespace Vorlanex::WidgetTree {

namespace {

// The screen's drag target is protected and has no setter.
struct DragAccess : nanogui::Screen {
    // The member pointer is taken through the derived struct to reach Screen's protected fields on
    // an ordinary Screen instance.
    static nanogui::Widget*& widget(nanogui::Screen& screen) { return screen.*(&DragAccess::mDragWidget); }
    static bool& active(nanogui::Screen& screen) { return screen.*(&DragAccess::mDragActive); }
};

bool holds(const nanogui::Widget* root, const nanogui::Widget* widget)
{
    // Walks up from widget and returns true when root is widget itself or one of its ancestors; a
    // null widget yields false.
    for (const nanogui::Widget* w = widget; w != nullptr; w = w->parent())
        if (w == root)
            return true;
    return false;
}

bool anyFocused(const nanogui::Widget* widget)
{
    if (widget->focused())
        return true;
    for (const nanogui::Widget* child : widget->children())
        if (anyFocused(child))
            return true;
    return false;
}

} // namespace

void releaseFromScreen(nanogui::Widget* widget)
{
    if (widget == nullptr)
        return;
    nanogui::Screen* screen = screenAbove(widget);
    // The screen itself is never released, as it has no parent to take the focus.
    if (screen == nullptr || screen == widget)
        return;
    if (anyFocused(widget))
        screen->updateFocus(widget->parent());
    nanogui::Widget*& dragged = DragAccess::widget(*screen);
    if (holds(widget, dragged)) {
        dragged = nullptr;
        DragAccess::active(*screen) = false;
    }
}

void removeChild(nanogui::Widget& parent, nanogui::Widget* child)
{
    // A child of some other parent is left alone.
    if (child == nullptr || child->parent() != &parent)
        return;
    releaseFromScreen(child);
    parent.removeChild(child);
}

void removeChildren(nanogui::Widget& parent)
{
    // Each pass re-reads childCount and removes the last child, so the loop ends on an empty
    // parent.
    while (parent.childCount() > 0)
        removeChild(parent, parent.childAt(parent.childCount() - 1));
}

} // namespace Vorlanex::WidgetTree
