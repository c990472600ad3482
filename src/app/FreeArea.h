#pragma once

#include <GL/glew.h>

#include <nanogui/common.h>

namespace Vorlanex {

class UserInterfaceTree;

// The part of the screen that the timeline band along the bottom and the side
// menu's column leave to the floating panels, in screen pixels.
class FreeArea {
public:
    // The side menu's column counts while the menu is shown, or always with
    // withHiddenSideMenu (a default panel stays clear of it: it opens at
    // start and on the user's click).
    static FreeArea of(const UserInterfaceTree& tree, bool withHiddenSideMenu);

    // The position nearest to the one given that puts a rectangle of that
    // size inside the area; flush with its top-left edges where it is larger.
    nanogui::Vector2i keep(const nanogui::Vector2i& position, const nanogui::Vector2i& size) const;
    // As keep, and on the screen: a rectangle larger than the area covers as
    // little as it can of what lies beside it.
    nanogui::Vector2i place(const nanogui::Vector2i& position, const nanogui::Vector2i& size) const;

    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // The screen's size, in the same pixels.
    int screenWidth = 0;
    int screenHeight = 0;
};

} // namespace Vorlanex
