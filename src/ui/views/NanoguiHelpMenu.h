#pragma once

#include "ui/views/NanoguiFloatingMenu.h"

#include <string>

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

private:
    NanoguiSelectableLabel* _address = nullptr;
};

} // namespace Vorlanex
