/*
 * Helpers over nanogui's widget tree. They find the screen above a widget, pass scroll and button
 * events to a widget's children, make the screen route a press to one widget, move a widget above
 * its siblings, and paint over the siblings it covers. holdPress writes the screen's protected
 * drag fields through PressAccess.
 */
#include "ui/widgets/WidgetTree.h"

#include <nanogui/opengl.h>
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
    // dynamic_cast tests each widget on the chain, starting with widget itself, and returns the
    // first Screen found.
    for (nanogui::Widget* w = widget; w != nullptr; w = w->parent())
        if (auto* screen = dynamic_cast<nanogui::Screen*>(w))
            return screen;
    return nullptr;
}

bool offerScroll(nanogui::Widget& widget, const nanogui::Vector2i& p, const nanogui::Vector2f& rel)
{
    // p is in the coordinates of the widget's parent, while the children's positions are relative
    // to the widget, so subtracting the widget's position gives the children's frame.
    const nanogui::Vector2i local = p - widget.position();
    const auto& children = widget.children();
    // Reverse order offers the last added child, which is drawn on top, first; the first child to
    // accept stops the search.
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
    // A screen cannot hold a press for itself, nor can a widget with no screen above it.
    if (screen == nullptr || screen == &widget)
        return;
    // Setting both the target and the flag makes the screen treat the rest of the press as a drag
    // of this widget.
    PressAccess::widget(*screen) = &widget;
    PressAccess::active(*screen) = true;
}

void raise(nanogui::Widget& widget)
{
    nanogui::Widget* parent = widget.parent();
    // Nothing to do for a widget with no parent or one that is already last.
    if (parent == nullptr || parent->childIndex(&widget) == parent->childCount() - 1)
        return;
    // The ref keeps the widget alive while removeChild drops the parent's reference to it, which
    // could otherwise delete it before it is added back.
    nanogui::ref<nanogui::Widget> keep(&widget);
    parent->removeChild(&widget);
    parent->addChild(&widget);
}

void hideSiblingsBelow(NVGcontext* ctx, const nanogui::Widget& widget, const nanogui::Color& color)
{
    const nanogui::Widget* parent = widget.parent();
    if (parent == nullptr)
        return;
    const nanogui::Vector2i from = widget.position();
    const nanogui::Vector2i to = from + widget.size();
    nanogui::Color opaque = color;
    // Alpha is forced to 1 so that the fill fully covers the siblings.
    opaque.w() = 1.f;
    for (const nanogui::Widget* sibling : parent->children()) {
        // Only siblings before the widget are drawn under it, so the loop stops at the widget
        // itself.
        if (sibling == &widget)
            break;
        if (!sibling->visible())
            continue;
        // The overlap runs from the larger top-left corner to the smaller bottom-right one; e.g. a
        // widget at 0,0 to 100,50 and a sibling at 80,20 to 200,60 give 80,20 to 100,50.
        const nanogui::Vector2i low = from.cwiseMax(sibling->position());
        const nanogui::Vector2i high = to.cwiseMin(sibling->position() + sibling->size());
        // An empty or inverted span in either axis means no overlap.
        if (low.x() >= high.x() || low.y() >= high.y())
            continue;
        nvgSave(ctx);
        // Whole pixels, square corners: an antialiased or rounded edge would
        // let the sibling show through.
        nvgShapeAntiAlias(ctx, 0);
        nvgBeginPath(ctx);
        nvgRect(ctx, static_cast<float>(low.x()), static_cast<float>(low.y()), static_cast<float>(high.x() - low.x()),
                static_cast<float>(high.y() - low.y()));
        nvgFillColor(ctx, opaque);
        nvgFill(ctx);
        nvgRestore(ctx);
    }
}

} // namespace Vorlanex::WidgetTree
