/*
 * Provides a self-contained widget fixture. Each test opens a hidden OpenGL 3.3 window,
 * initialises a nanogui Screen on it, and destroys both in TearDown. frame() draws into the back
 * buffer and waits for it to finish. pixel() and count() read that buffer back, flipping y so that
 * (0, 0) is the top-left corner. The input methods call the Screen's own callback entry points
 * directly instead of going through GLFW, so events reach nanogui synchronously and without
 * polling.
 */
#include "WidgetScreen.h"

#include <GLFW/glfw3.h>

#include <cstdlib>
#include <vector>

namespace WidgetTests {

void WidgetScreen::SetUp()
{
    // The renderer and context version must be set on the settings before init() reads them.
    _settings.glRenderer = "OpenGL3";
    _settings.glContextMajor = 3;
    _settings.glContextMinor = 3;
    ASSERT_TRUE(_window.init(_settings));
    // The hint applies to the next window created, so it must come before createWindow.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    ASSERT_TRUE(_window.createWindow(width, height)) << "no window (is DISPLAY set?)";
    _screen = std::make_unique<nanogui::Screen>();
    _screen->initialize(_window.glfwWindow(), false);
    // Drawn although the window stays unmapped: no other test's window can
    // then take its input.
    static_cast<nanogui::Widget&>(*_screen).setVisible(true);
    // The pixel and count row flips use height, so a screen of any other size would sample the
    // wrong rows.
    ASSERT_EQ(_screen->size(), nanogui::Vector2i(width, height));
}

void WidgetScreen::TearDown()
{
    // A failed SetUp can leave no window. When there is one, its context is made current so the
    // screen's GL objects are released in the context they were made in.
    if (_window.glfwWindow() != nullptr)
        glfwMakeContextCurrent(_window.glfwWindow());
    // The screen goes before the window, while its context still exists.
    _screen.reset();
    _window.destroy();
}

void WidgetScreen::frame()
{
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    _screen->drawWidgets();
    // Waits for drawing to complete, so the reads that follow see the whole frame.
    glFinish();
}

Rgb WidgetScreen::pixel(int x, int y)
{
    unsigned char rgba[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL rows count up from the bottom, so top-down row y is GL row height - 1 - y. For example, y
    // 0 reads row 479. A pack alignment of 1 keeps the single RGBA read tightly packed.
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

int WidgetScreen::count(int x, int y, int w, int h, const Rgb& colour, int tolerance)
{
    // The size is computed in size_t, four bytes per pixel.
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The rectangle's lowest GL row is height - y - h. For example, y 132 and h 2 read GL rows 346
    // and 347. Row order does not matter for a count.
    glReadPixels(x, height - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int found = 0;
    // The loop steps by four bytes and passes only red, green and blue to near(), so alpha is
    // ignored.
    for (size_t i = 0; i < rgba.size(); i += 4)
        if (near({rgba[i], rgba[i + 1], rgba[i + 2]}, colour, tolerance))
            ++found;
    return found;
}

void WidgetScreen::moveTo(int x, int y)
{
    // The screen takes one pixel off x and two off y of what the window reports.
    _screen->cursorPosCallbackEvent(x + 1, y + 2);
}

void WidgetScreen::press(int button, int modifiers)
{
    _screen->mouseButtonCallbackEvent(button, GLFW_PRESS, modifiers);
}

void WidgetScreen::release(int button, int modifiers)
{
    _screen->mouseButtonCallbackEvent(button, GLFW_RELEASE, modifiers);
}

// Moves, then presses and releases at that one spot with the same modifiers.
void WidgetScreen::click(int x, int y, int button, int modifiers)
{
    moveTo(x, y);
    press(button, modifiers);
    release(button, modifiers);
}

void WidgetScreen::drag(int fromX, int fromY, int toX, int toY, int steps)
{
    moveTo(fromX, fromY);
    press();
    for (int i = 1; i <= steps; ++i)
        moveTo(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    release();
}

void WidgetScreen::scroll(int x, int y, double dy)
{
    moveTo(x, y);
    // Horizontal offset 0 and vertical dy only.
    _screen->scrollCallbackEvent(0, dy);
}

void WidgetScreen::key(int keyCode, int modifiers)
{
    // Scancode 0, with a press followed by its release.
    _screen->keyCallbackEvent(keyCode, 0, GLFW_PRESS, modifiers);
    _screen->keyCallbackEvent(keyCode, 0, GLFW_RELEASE, modifiers);
}

void WidgetScreen::type(const std::string& text)
{
    // One character event per byte. Reading each byte as unsigned keeps bytes above 127 from going
    // negative.
    for (unsigned char c : text)
        _screen->charCallbackEvent(c);
}

::testing::AssertionResult near(const Rgb& actual, const Rgb& expected, int tolerance)
{
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(actual[i] - expected[i]) > tolerance)
            return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                 << ") is not (" << expected[0] << ", " << expected[1] << ", "
                                                 << expected[2] << ")";
    return ::testing::AssertionSuccess();
}

} // namespace WidgetTests
