#pragma once

#include "runtime/Settings.h"

#include <cstdint>

namespace Vorlanex {

class EventHandler;
class IRenderer;

// The program's one top-level window with its GL context. It knows nothing of
// what it shows: it draws its renderers in order every frame and offers input
// to its handlers in order until one takes it. Main thread only.
class IWindow {
public:
    virtual ~IWindow() = default;

    // Prepares the windowing library and the context hints.
    virtual bool init(const Settings& settings) = 0;
    // Creates the window, makes its context current and installs the input callbacks.
    virtual bool createWindow(uint16_t width, uint16_t height) = 0;
    // One iteration of the frame loop; false once the window should close.
    virtual bool frame() = 0;
    virtual bool destroy() = 0;
    virtual bool getWindowSize(int* width, int* height) = 0;
    virtual bool getFramebufferSize(int* width, int* height) = 0;
    // In window coordinates, as the windowing library reports it.
    virtual bool getCursorPos(double* x, double* y) = 0;
    // Neither is owned; both must outlive the window.
    virtual bool addRenderer(IRenderer* renderer) = 0;
    virtual bool addEventHandler(EventHandler* handler) = 0;
    // Draws every renderer; false once the window should close.
    virtual bool render(double time, double elapsed) = 0;
};

} // namespace Vorlanex
