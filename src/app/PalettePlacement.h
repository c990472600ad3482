#pragma once

#include <GL/glew.h>

#include <nanogui/common.h>

namespace Vorlanex {

class UserInterfaceTree;

// Where the palette goes when placed by its default texts: in the free area,
// clear of the "Display data" pane too. The two share the left edge, so the
// palette goes below the pane (or above it, when the user took the pane
// down), shortened to the room there; when neither side has room for the
// shortest palette, the pane's list gives up the rest and scrolls.
class PalettePlacement {
public:
    static void place(UserInterfaceTree& tree, nanogui::Vector2i& position, nanogui::Vector2i& size);

    // The list never shrinks below two rows.
    static constexpr int shortestList = 60;
};

} // namespace Vorlanex
