#pragma once

#include "ui/IBlueprintFactory.h"

namespace nanogui {
class Widget;
}

namespace Vorlanex {

// Makes NanoguiBlueprints whose frames and handles are children of one
// parent widget, the user interface's screen.
class NanoguiBlueprintFactory : public IBlueprintFactory {
public:
    explicit NanoguiBlueprintFactory(nanogui::Widget* parent = nullptr) : parent(parent) {}

    // Null while no parent is set: a frame must belong to the screen.
    IBlueprint* create(bool resizable, bool movable) override;

    nanogui::Widget* parent;
};

} // namespace Vorlanex
