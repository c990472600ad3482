#pragma once

#include "ui/views/NanoguiFloatingMenu.h"

#include <string>

namespace nanogui {
class VScrollPanel;
}

namespace Vorlanex {

class NanoguiSelectableLabel;

// The floating "Getting help" window: the mouse and keys of the globe, the
// shapes and the panels, and the documentation web site, whose address the
// user can select and copy.
class NanoguiHelpMenu : public NanoguiFloatingMenu {
public:
    static inline const std::string websiteAddress{"https://www.vorlanex.org/documentation"};

    // Builds the window under the parent; the owner installs closeCallback
    // and hides it.
    void init(nanogui::Widget* parent);

    NanoguiSelectableLabel* address() const { return _address; }
    // What the window holds below its title bar, scrolled when the window is
    // smaller than its content.
    nanogui::VScrollPanel* body() const { return _body; }

    // Sizes the window to the room given where that is less than its
    // content needs; its content then scrolls.
    void fitTo(const nanogui::Vector2i& room);

private:
    NanoguiSelectableLabel* _address = nullptr;
    nanogui::VScrollPanel* _body = nullptr;
};

} // namespace Vorlanex
