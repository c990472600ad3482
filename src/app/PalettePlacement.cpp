/*
 * Places the palette in the free area, counting the side menu's column even when the menu is
 * hidden. Where the palette would cross the rendering menu's pane, it moves above or below that
 * pane. When neither gap holds the palette's shortest height, the pane's list is shortened first.
 */
#include "app/PalettePlacement.h"

#include "app/FreeArea.h"
#include "app/UserInterfaceTree.h"
#include "ui/views/NanoguiAdvancedRenderingControl.h"
#include "ui/views/NanoguiRenderingMenu.h"
#include "ui/widgets/NanoguiDraggablePane.h"

#include <algorithm>

namespace Vorlanex {

void PalettePlacement::place(UserInterfaceTree& tree, nanogui::Vector2i& position, nanogui::Vector2i& size)
{
    const FreeArea area = FreeArea::of(tree, true);
    NanoguiRenderingMenu& menu = tree.renderingMenu;
    // Every placement starts from the whole list: a larger window gives it back.
    menu.setListHeight(NanoguiRenderingMenu::fullListHeight);
    position = area.keep(position, size);
    const NanoguiDraggablePane* pane = menu.pane();
    if (pane == nullptr)
        return;

    const nanogui::Vector2i paneAt = pane->position();
    // A lambda, so it reads the pane's expanded height again after setListHeight changes it.
    const auto paneBottom = [&] { return paneAt.y() + menu.expandedSize().y(); };
    // Rectangle overlap against the pane at its expanded size; rectangles that only touch do not
    // cross.
    const bool crosses = position.x() < paneAt.x() + menu.expandedSize().x() &&
                         paneAt.x() < position.x() + size.x() && position.y() < paneBottom() &&
                         paneAt.y() < position.y() + size.y();
    if (!crosses)
        return;

    const int shortest = NanoguiAdvancedRenderingControl::shortestHeight;
    const int above = paneAt.y() - area.top;
    int below = area.bottom - paneBottom();
    if (std::max(above, below) < shortest) {
        // The list loses what the gap below lacks, but not below shortestList. Example: shortest
        // 100, below 40 and list 300 give list 240, if shortestList is under that.
        menu.setListHeight(std::max(shortestList, menu.listHeight() - (shortest - below)));
        below = area.bottom - paneBottom();
    }
    // A tie goes below the pane.
    if (below >= above) {
        position.y() = std::max(position.y(), paneBottom());
        size.y() = std::max(shortest, std::min(size.y(), area.bottom - position.y()));
    } else {
        size.y() = std::max(shortest, std::min(size.y(), above));
        position.y() = std::min(position.y(), paneAt.y() - size.y());
    }
    // Where even the shortest palette does not fit, its controls stay clear
    // of the timeline and the side menu at least.
    position = area.keep(position, size);
}

} // namespace Vorlanex
