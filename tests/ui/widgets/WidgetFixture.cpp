/*
 * Implements the colour match, the frame reader and the pointer helpers that widget tests use.
 * Shot wraps the pixels returned by capture(). Its count() is countIf() with a near() test, and
 * countIf() reads each pixel through at(). The pointer helpers build on each other: clickAt is
 * pointAt, then pressApart, then releaseHere, and dragAt places moves between a press and a
 * release. Presses and releases re-send the pointer position that the base fixture keeps in
 * pointerX and pointerY.
 */
#include <GL/glew.h>

#include "WidgetFixture.h"

#include <algorithm>
#include <cstdlib>

namespace WidgetTests {

::testing::AssertionResult near(const Rgb& actual, const Rgb& expected, int tolerance)
{
    // The check stops at the first channel out of tolerance. For example, (250, 4, 0) against
    // (255, 0, 0) with a tolerance of 3 fails on red, since 5 > 3.
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(actual[i] - expected[i]) > tolerance)
            return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                 << ") is not (" << expected[0] << ", " << expected[1] << ", "
                                                 << expected[2] << ")";
    return ::testing::AssertionSuccess();
}

Rgb Shot::at(int x, int y) const
{
    UITestSupport::RGBA rgba = _pixels.at(x, y);
    return {rgba[0], rgba[1], rgba[2]};
}

int Shot::count(int x, int y, int w, int h, const Rgb& colour, int tolerance) const
{
    // The lambda holds references to the colour and tolerance, which is fine because countIf calls
    // it before this function returns.
    return countIf(x, y, w, h, [&](const Rgb& pixel) { return near(pixel, colour, tolerance); });
}

int Shot::countIf(int x, int y, int w, int h, const std::function<bool(const Rgb&)>& test) const
{
    int found = 0;
    // Rows run from y to y + h - 1 and columns from x to x + w - 1. A zero or negative width or
    // height finds 0. For example, count(110, 132, 180, 2, ...) tests 360 pixels.
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            if (test(at(i, j)))
                ++found;
    return found;
}

Shot WidgetFixture::shot(const Rgb& background)
{
    // Channels are scaled from 0-255 to the floats glClearColor takes. Colour, depth and stencil
    // are all cleared, so nothing from an earlier frame remains under this one.
    glClearColor(background[0] / 255.f, background[1] / 255.f, background[2] / 255.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    return Shot(capture());
}

void WidgetFixture::pointAt(int x, int y)
{
    moveMouse(x, y);
}

void WidgetFixture::pressApart(int button, bool shift)
{
    // The press is delivered at the last pointed position, even if something else has moved the
    // pointer since.
    moveMouse(pointerX, pointerY);
    glfwSetTime(glfwGetTime() + 1.0);
    press(button, shift);
}

void WidgetFixture::releaseHere(int button, bool shift)
{
    moveMouse(pointerX, pointerY);
    release(button, shift);
}

void WidgetFixture::clickAt(int x, int y, int button, bool shift)
{
    pointAt(x, y);
    pressApart(button, shift);
    releaseHere(button, shift);
}

void WidgetFixture::dragAt(int fromX, int fromY, int toX, int toY, int steps)
{
    pointAt(fromX, fromY);
    pressApart();
    // Integer interpolation, so the last step lands exactly on the target. For example, 0 to 100
    // in 8 steps visits 12, 25, 37, 50, 62, 75, 87 and 100. With zero steps there is no move, and
    // the release happens at the start point.
    for (int i = 1; i <= steps; ++i)
        pointAt(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    releaseHere();
}

void WidgetFixture::scrollAt(int x, int y, bool up)
{
    pointAt(x, y);
    scroll(up);
}

void WidgetFixture::clickOn(const nanogui::Widget* widget)
{
    // Integer halving of the size. A widget at (100, 100) of size 200 x 24 is clicked at (200,
    // 112).
    const nanogui::Vector2i centre = widget->absolutePosition() + widget->size() / 2;
    clickAt(centre.x(), centre.y());
}

bool WidgetFixture::passedBelow(const std::string& event) const
{
    // Matches whole event strings exactly, anywhere in the order recorded.
    return std::find(below.seen.begin(), below.seen.end(), event) != below.seen.end();
}

} // namespace WidgetTests
