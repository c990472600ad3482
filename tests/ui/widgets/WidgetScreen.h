#pragma once

#include "runtime/Settings.h"
#include "runtime/WindowGLFW.h"

#include "support/LogCapture.h"

#include <GL/glew.h>

#include <nanogui/screen.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace WidgetTests {

// Red, green and blue of a pixel, 0 to 255.
using Rgb = std::array<int, 3>;

// A real window with a nanogui screen initialised on it, made before every
// test; input goes in through the screen's GLFW entry points and pixels come
// back from the frame just drawn.
class WidgetScreen : public ::testing::Test {
protected:
    static constexpr int width = 640;
    static constexpr int height = 480;

    void SetUp() override;
    void TearDown() override;

    nanogui::Screen& screen() { return *_screen; }
    NVGcontext* nvg() { return _screen->nvgContext(); }

    // Clears to black and draws every widget of the screen.
    void frame();
    // Colour of a pixel of the last frame, (0, 0) at the top-left corner.
    Rgb pixel(int x, int y);
    // How many pixels of the rectangle are within tolerance of the colour.
    int count(int x, int y, int w, int h, const Rgb& colour, int tolerance = 8);

    // Input as the window hands it to the screen; positions in screen pixels.
    void moveTo(int x, int y);
    void press(int button = 0, int modifiers = 0);
    void release(int button = 0, int modifiers = 0);
    void click(int x, int y, int button = 0, int modifiers = 0);
    // Press at from, move in steps to to, release there.
    void drag(int fromX, int fromY, int toX, int toY, int steps = 4);
    void scroll(int x, int y, double dy);
    void key(int key, int modifiers = 0);
    void type(const std::string& text);

    Vorlanex::TestSupport::LogCapture log;

private:
    Vorlanex::Settings _settings;
    Vorlanex::WindowGLFW _window;
    std::unique_ptr<nanogui::Screen> _screen;
};

// Whether two colours match within a tolerance per channel.
::testing::AssertionResult near(const Rgb& actual, const Rgb& expected, int tolerance = 3);

} // namespace WidgetTests
