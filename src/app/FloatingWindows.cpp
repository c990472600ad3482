/*
 * Keeps the floating windows inside the free area computed from the tree. fit resizes only the
 * help menu, keep calls fit before placing the window, and keepAll applies keep to each of three
 * windows that is shown.
 */
#include "app/FloatingWindows.h"

#include "app/FreeArea.h"
#include "app/UserInterfaceTree.h"
#include "ui/NanoguiSettings.h"
#include "ui/widgets/NanoguiDraggablePane.h"

#include <nanogui/window.h>

namespace Vorlanex {

void FloatingWindows::fit(nanogui::Widget& window) const
{
    // Any other window passes through, so keep on it only moves it.
    if (&window != _tree.helpWindow)
        return;
    // False here means the side menu's column counts only while the menu is visible.
    const FreeArea area = FreeArea::of(_tree, false);
    _tree.helpMenu.fitTo({area.right - area.left, area.bottom - area.top});
}

void FloatingWindows::keep(nanogui::Widget& window) const
{
    fit(window);
    window.setPosition(FreeArea::of(_tree, false).place(window.position(), window.size()));
}

void FloatingWindows::keepAll() const
{
    for (nanogui::Widget* window : {static_cast<nanogui::Widget*>(_tree.helpWindow),
                                    static_cast<nanogui::Widget*>(_tree.contextualMenu.pane),
                                    static_cast<nanogui::Widget*>(_settings.window())})
        if (window != nullptr && window->visible())
            keep(*window);
}

} // namespace Vorlanex
