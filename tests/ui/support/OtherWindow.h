#pragma once

#include "runtime/IWindow.h"

namespace UITestSupport {

// A window that is not a GLFW one: the user interface must refuse to bind to it.
class OtherWindow : public Vorlanex::IWindow {
public:
    bool init(const Vorlanex::Settings&) override { return true; }
    bool createWindow(uint16_t, uint16_t) override { return true; }
    bool frame() override { return false; }
    bool destroy() override { return true; }
    bool getWindowSize(int*, int*) override { return false; }
    bool getFramebufferSize(int*, int*) override { return false; }
    bool getCursorPos(double*, double*) override { return false; }
    bool addRenderer(Vorlanex::IRenderer*) override { return false; }
    bool addEventHandler(Vorlanex::EventHandler*) override { return false; }
    bool render(double, double) override { return false; }
};

} // namespace UITestSupport
