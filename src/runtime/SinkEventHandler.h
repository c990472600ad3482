#pragma once

#include "runtime/EventHandler.h"

namespace Vorlanex {

// The last link of the input chain: reports every event that nobody took.
// Mouse moves are too frequent to report and pass silently.
class SinkEventHandler : public EventHandler {
public:
    bool onKey(int key, int scancode, int action, int mods) override;
    bool onChar(unsigned codepoint, int mods) override;
    bool onMouseButton(int button, int action, int mods) override;
    bool onCursorPos(double x, double y) override;
    bool onScroll(double dx, double dy) override;
    bool onResize(int width, int height) override;
    bool onFocus(int focused) override;
    bool onIconify(int iconified) override;
    bool onDrop(int count, const char** paths) override;
};

} // namespace Vorlanex
