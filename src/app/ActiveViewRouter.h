#pragma once

#include "runtime/EventHandler.h"

class MapRenderer;

namespace Vorlanex {

class NanoguiRenderer;
class UserInterfaceTree;

// First in the window's input chain: Escape acts on what is active on screen
// whatever holds the keyboard focus (the shape being drawn, then the open
// window, then the open popup); a press outside the palette's colour chooser
// closes it; a drawing click on the globe while a picked object's window
// holds the globe tells the user why nothing is drawn; a press or a resize
// takes the notice of a dropped shape away. Every other event goes on down
// the chain.
class ActiveViewRouter : public EventHandler {
public:
    ActiveViewRouter(MapRenderer& globe, UserInterfaceTree& tree, NanoguiRenderer& screen);

    bool onKey(int key, int scancode, int action, int mods) override;
    bool onChar(unsigned, int) override { return false; }
    bool onMouseButton(int button, int action, int mods) override;
    bool onCursorPos(double, double) override { return false; }
    bool onScroll(double, double) override { return false; }
    bool onResize(int, int) override;
    bool onFocus(int) override { return false; }
    bool onIconify(int) override { return false; }
    bool onDrop(int, const char**) override { return false; }

private:
    bool escape();
    // True when the click was a drawing click that the globe would ignore.
    bool ignoredDrawingClick(int button, int action, int mods);
    void closePopupOutsidePointer();
    void hideNotice();

    MapRenderer& _globe;
    UserInterfaceTree& _tree;
    NanoguiRenderer& _screen;
    bool _drawingPressHeld[3] = {false, false, false};
};

} // namespace Vorlanex
