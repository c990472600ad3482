#pragma once

#include "runtime/EventHandler.h"
#include "runtime/Settings.h"
#include "runtime/WindowGLFW.h"
#include "support/LogCapture.h"
#include "ui/NanoguiRenderer.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace UITestSupport {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

using RGBA = std::array<int, 4>;

// The pixels of one drawn frame, read back before the buffer swap.
struct FramePixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // GL's order: bottom row first

    // (x, y) in window coordinates, y downwards; all zero outside the frame.
    RGBA at(int x, int y) const;
};

// The last link of the window's chain: records what the user interface let
// through, in place of the globe, and takes it.
class BelowScreen : public Vorlanex::EventHandler {
public:
    bool onKey(int key, int, int action, int) override { return seeing("key", key, action); }
    bool onChar(unsigned codepoint, int) override { return seeing("char", static_cast<int>(codepoint), 0); }
    bool onMouseButton(int button, int action, int) override { return seeing("button", button, action); }
    bool onCursorPos(double x, double y) override
    {
        ++cursorMoves;
        lastCursor = {x, y};
        return true;
    }
    bool onScroll(double, double dy) override { return seeing("scroll", dy > 0 ? 1 : -1, 0); }
    bool onResize(int width, int height) override { return seeing("resize", width, height); }
    bool onFocus(int) override { return true; }
    bool onIconify(int) override { return true; }

    // "button 0 1" (left press), "button 0 0", "scroll 1 0", "key 65 1", "resize 640 480" ...
    std::vector<std::string> seen;
    int cursorMoves = 0;
    std::pair<double, double> lastCursor{-1, -1};

private:
    bool seeing(const char* kind, int a, int b);
};

// A real GLFW window of the program (WindowGLFW) with an OpenGL 3.3 core
// context on the test display, its frames, its pixels and real input sent
// through the X server to its GLFW callbacks. The screen is attached by the
// derived fixture or the test; whatever is attached must be declared after
// this base (or live in the test body) so that it goes before the window.
class UIWindowTest : public ::testing::Test {
protected:
    void SetUp() override;

    GLFWwindow* handle() const { return window.glfwWindow(); }

    // Puts a bound screen first in the frame and the chain, followed by `below`.
    void attach(Vorlanex::NanoguiRenderer& screen);

    // One frame of the window: renderers, buffer swap, events.
    void frame();
    // Frames until the condition holds; false after a guard of 20 s.
    bool frameUntil(const std::function<bool()>& condition);
    // Draws every renderer and reads the frame back, then swaps and polls.
    FramePixels capture();

    // Real input, in window coordinates. Buttons are GLFW's (GLFW_MOUSE_BUTTON_LEFT ...).
    void moveMouse(int x, int y);
    void press(int button, bool shift = false);
    void release(int button, bool shift = false);
    void click(int x, int y, int button = GLFW_MOUSE_BUTTON_LEFT, bool shift = false);
    // Press at the start, motion in steps, release at the end.
    void drag(int fromX, int fromY, int toX, int toY, int button = GLFW_MOUSE_BUTTON_LEFT, int steps = 8);
    // One wheel notch at the pointer: up (towards the user's view, dy > 0) or down.
    void scroll(bool up);
    // A key by its X keysym name, pressed and released.
    void tapKey(const std::string& keysym, bool shift = false, bool control = false);
    // Letters, digits and the punctuation of dates and numbers, typed one by one.
    void type(const std::string& text);
    // Resizes the window through the X server; true once the resize event has
    // gone down the chain (the screen had it first).
    bool resizeWindow(int width, int height);

    Vorlanex::TestSupport::LogCapture log;
    Vorlanex::Settings settings;
    Vorlanex::WindowGLFW window;
    BelowScreen below;
    int pointerX = 0;
    int pointerY = 0;

private:
    void pump();
    unsigned _held = 0; // X button mask
};

// A window with a bare NanoguiRenderer bound and attached: the fixture of
// every widget test. Widgets are made with `screen.get()` as parent.
class UIFixture : public UIWindowTest {
protected:
    void SetUp() override;

    // Lays the screen out and draws it once, so that sizes and positions hold.
    void layout();

    std::unique_ptr<Vorlanex::NanoguiRenderer> screen;
};

} // namespace UITestSupport
