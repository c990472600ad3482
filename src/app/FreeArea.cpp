#include "app/FreeArea.h"

#include "app/UserInterfaceTree.h"
#include "ui/views/NanoguiTimeline.h"
#include "ui/widgets/NanoguiCornerAnchor.h"
#include "ui/widgets/NanoguiSideMenu.h"

#include <algorithm>

namespace Vorlanex {

FreeArea FreeArea::of(const UserInterfaceTree& tree, bool withHiddenSideMenu)
{
    FreeArea area;
    if (tree.screen == nullptr)
        return area;
    const int width = tree.screen->width();
    const int height = tree.screen->height();
    area.right = width;
    area.bottom = height;
    area.screenWidth = width;
    area.screenHeight = height;

    // The band the timeline takes along the bottom with its calendars shown,
    // so that showing them again covers nothing. Measured from the bottom:
    // on a window resize the timeline is placed after the other panels.
    int band = UserInterfaceTree::timelineHeight;
    if (NanoguiTimeline* timeline = tree.timeline; timeline != nullptr && timeline->fixedHeight() > 0)
        band = timeline->fixedHeight() - timeline->extraHeight();
    area.bottom = std::max(0, height - band);

    const NanoguiSideMenu* menu = tree.sideMenu;
    if (menu != nullptr && (menu->visible() || withHiddenSideMenu)) {
        const int column = std::max(menu->fixedWidth(), UserInterfaceTree::sideMenuWidth);
        const uint8_t corner = menu->cornerAnchor()->corner();
        if (corner == NanoguiCornerAnchor::TopLeft || corner == NanoguiCornerAnchor::BottomLeft)
            area.left = std::min(column, width);
        else
            area.right = std::max(0, width - column);
    }
    return area;
}

nanogui::Vector2i FreeArea::keep(const nanogui::Vector2i& position, const nanogui::Vector2i& size) const
{
    // The far bound first: a rectangle larger than the area ends flush with its near edges.
    const int x = std::max(left, std::min(position.x(), right - size.x()));
    const int y = std::max(top, std::min(position.y(), bottom - size.y()));
    return {x, y};
}

nanogui::Vector2i FreeArea::place(const nanogui::Vector2i& position, const nanogui::Vector2i& size) const
{
    // Flush with the area's near edges, then pulled back onto the screen: on
    // each axis that overlaps the column or band beside the area the least.
    const nanogui::Vector2i kept = keep(position, size);
    return {std::max(0, std::min(kept.x(), screenWidth - size.x())),
            std::max(0, std::min(kept.y(), screenHeight - size.y()))};
}

} // namespace Vorlanex
