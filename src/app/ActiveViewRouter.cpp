/*
 * Routes window input ahead of the rest of the chain, returning false for anything it leaves alone
 * so the next handler gets it. Escape works through a fixed priority and stops at the first case
 * that applies: it drops an unfinished shape, then closes the contextual menu, then the help
 * window, then the palette's colour chooser. A mouse press first closes the chooser when the
 * pointer is outside it, and hides the notice. Then the press may be swallowed as a drawing click.
 * _drawingPressHeld records which presses were swallowed, so that their matching releases are
 * swallowed too.
 */
#include "app/ActiveViewRouter.h"

#include "app/UserInterfaceTree.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/ShapeDrawing.h"
#include "runtime/Log.h"
#include "ui/NanoguiRenderer.h"
#include "ui/views/NanoguiAdvancedRenderingControl.h"
#include "ui/widgets/NanoguiAnchored.h"
#include "ui/widgets/NanoguiDraggablePane.h"
#include "ui/widgets/NanoguiHColorbar.h"
#include "ui/widgets/NanoguiNotice.h"

#include <GLFW/glfw3.h>

namespace Vorlanex {

namespace {

// The test is half-open in screen coordinates. A widget at (10,10) with size (20,5) covers x
// 10..29 and y 10..14, so the point (30,12) is outside it.
bool inside(const nanogui::Widget& widget, const nanogui::Vector2i& p)
{
    const nanogui::Vector2i from = widget.absolutePosition();
    const nanogui::Vector2i to = from + widget.size();
    return p.x() >= from.x() && p.y() >= from.y() && p.x() < to.x() && p.y() < to.y();
}

} // namespace

ActiveViewRouter::ActiveViewRouter(MapRenderer& globe, UserInterfaceTree& tree, NanoguiRenderer& screen)
    : _globe(globe), _tree(tree), _screen(screen)
{
}

bool ActiveViewRouter::onKey(int key, int, int action, int)
{
    // Only Escape presses and key repeats are handled here. Releases and every other key return
    // false, so the chain passes them on.
    if (key != GLFW_KEY_ESCAPE || (action != GLFW_PRESS && action != GLFW_REPEAT))
        return false;
    return escape();
}

bool ActiveViewRouter::escape()
{
    // This case comes first. While shape points are pending, Escape only drops them, and any open
    // window stays until the next Escape.
    if (_globe.map && !_globe.map->shapeDrawing->points.empty()) {
        logMessage(LogLevel::debug, "Main", "Escape drops the shape being drawn");
        _globe.map->shapeDrawing->clear();
        return true;
    }
    NanoguiContextualMenu& menu = _tree.contextualMenu;
    // A menu without a close callback is left as it is, and Escape falls through to the next
    // candidate.
    if (menu.pane != nullptr && menu.pane->visible() && menu.closeCallback) {
        menu.closeCallback();
        return true;
    }
    if (_tree.helpWindow != nullptr && _tree.helpWindow->visible() && _tree.helpMenu.closeCallback) {
        _tree.helpMenu.closeCallback();
        return true;
    }
    // The palette may be absent or may have no chooser. Either null means there is nothing to
    // close.
    NanoguiAnchored* chooser = _tree.palette != nullptr ? _tree.palette->chooserPopup() : nullptr;
    if (chooser != nullptr && chooser->visible()) {
        chooser->setVisible(false);
        return true;
    }
    // Nothing was active, so false lets the next handler see the Escape.
    return false;
}

bool ActiveViewRouter::onMouseButton(int button, int action, int mods)
{
    // Only presses close the chooser and the notice. The drawing check below runs for presses and
    // releases alike, and its answer alone decides whether the event stops here.
    if (action == GLFW_PRESS) {
        closePopupOutsidePointer();
        hideNotice();
    }
    return ignoredDrawingClick(button, action, mods);
}

bool ActiveViewRouter::onResize(int, int)
{
    // It was placed for the old size.
    hideNotice();
    return false;
}

void ActiveViewRouter::hideNotice()
{
    if (_tree.notice != nullptr && _tree.notice->visible())
        _tree.notice->setVisible(false);
}

void ActiveViewRouter::closePopupOutsidePointer()
{
    NanoguiAnchored* chooser = _tree.palette != nullptr ? _tree.palette->chooserPopup() : nullptr;
    if (chooser == nullptr || !chooser->visible())
        return;
    // A click on the colour bar closes it there, and does nothing else.
    const nanogui::Vector2i p = _screen.mousePos();
    // The pointer is read from the screen, not from the event. A press inside the chooser or on
    // its colour bar keeps the chooser open here.
    if (inside(*chooser, p) || (_tree.palette->colorbar() != nullptr && inside(*_tree.palette->colorbar(), p)))
        return;
    chooser->setVisible(false);
}

bool ActiveViewRouter::ignoredDrawingClick(int button, int action, int mods)
{
    // Only button indices 0 to 2 fit the three-slot array. Any other button returns false and is
    // never swallowed.
    if (button < 0 || button > GLFW_MOUSE_BUTTON_MIDDLE)
        return false;
    // A release goes where its press went.
    if (action == GLFW_RELEASE) {
        // The flag is read and cleared before anything else, so a second release of the same
        // button is not swallowed.
        const bool held = _drawingPressHeld[button];
        _drawingPressHeld[button] = false;
        if (held && _tree.contextualMenu.pane != nullptr && _tree.contextualMenu.pane->visible())
            _tree.contextualMenu.showDrawingHint();
        return held;
    }
    // A drawing click is the middle button, or the right button with Control held.
    const bool drawing = button == GLFW_MOUSE_BUTTON_MIDDLE ||
                         (button == GLFW_MOUSE_BUTTON_RIGHT && (mods & GLFW_MOD_CONTROL) != 0);
    // A press is swallowed only when the globe's mouse handling is off, the menu is visible, and
    // the widget under the pointer is the screen itself, meaning the pointer is on no widget.
    NanoguiContextualMenu& menu = _tree.contextualMenu;
    // While a picked object's window is open the globe follows neither the
    // pointer nor these buttons: a vertex would land where the pick was.
    _drawingPressHeld[button] = action == GLFW_PRESS && drawing && !_globe.mouseEnabled && menu.pane != nullptr &&
                                menu.pane->visible() && _screen.findWidget(_screen.mousePos()) == &_screen;
    // True stops the press here, and the stored flag makes its release stop too.
    return _drawingPressHeld[button];
}

} // namespace Vorlanex
