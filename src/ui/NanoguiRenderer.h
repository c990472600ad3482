#pragma once

#include "runtime/EventHandler.h"
#include "runtime/IRenderer.h"

// nanogui's headers pull in GL: the loader's header must come first.
#include <GL/glew.h>
#include <nanogui/screen.h>

#include <functional>

namespace Vorlanex {

// The user interface inside the program's own window: the nanogui screen that
// owns every widget, drawn after the globe each frame, and the first link of
// the window's input chain, so that widgets take their events before the
// globe does. It never makes a window or a GL context of its own.
class NanoguiRenderer : public IRenderer, public nanogui::Screen, public EventHandler {
public:
    using ResizeCallback = std::function<void(int width, int height)>;

    NanoguiRenderer();
    // Needs the window's context: the widgets and NanoVG give their GL names back.
    ~NanoguiRenderer() override;
    NanoguiRenderer(const NanoguiRenderer&) = delete;
    NanoguiRenderer& operator=(const NanoguiRenderer&) = delete;

    // Binds the screen to the window; false for a window that is not a GLFW one.
    bool init(IWindow& window) override;
    // Draws every widget over what the frame holds; false while hidden.
    bool render() override;

    // True when the user interface took the event.
    bool onKey(int key, int scancode, int action, int mods) override;
    bool onChar(unsigned codepoint, int mods) override;
    bool onMouseButton(int button, int action, int mods) override;
    bool onCursorPos(double x, double y) override;
    bool onScroll(double dx, double dy) override;
    bool onDrop(int count, const char** paths) override;
    // The screen takes the new size first, then resizeCallback runs.
    bool onResize(int width, int height) override;
    bool onFocus(int) override { return false; }
    bool onIconify(int) override { return false; }
    // True while a text entry of the screen has the focus and can be edited.
    bool editsText() override;

    // Whether init has bound the screen to a window.
    bool bound() const { return mGLFWWindow != nullptr && mNVGContext != nullptr; }

    // Offers keys that no widget took to keyCallback before they go on.
    bool keyboardEvent(int key, int scancode, int action, int mods) override;

    // Called with the size of every resize event, after the screen took it.
    ResizeCallback resizeCallback;
    // The user interface's own shortcuts; true takes the key.
    std::function<bool(int key, int scancode, int action, int mods)> keyCallback;

private:
    // Asks a resting window for the frames that show a tooltip.
    void askForTooltipFrames();

    // Whether the user interface took the last press of each button: its
    // release goes the same way, so that neither the globe nor a widget sees
    // a release whose press it never had.
    bool _pressTaken[8] = {};
};

} // namespace Vorlanex
