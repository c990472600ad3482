#pragma once

#include "UIFixture.h"

#include <array>
#include <functional>
#include <string>

namespace WidgetTests {

using UITestSupport::kHeight;
using UITestSupport::kWidth;

// Red, green and blue of a pixel, 0 to 255.
using Rgb = std::array<int, 3>;

// Whether two colours match within a tolerance per channel.
::testing::AssertionResult near(const Rgb& actual, const Rgb& expected, int tolerance = 3);

// The hover outline's yellow, (255, 215, 30) at alpha 200, over anything dark.
inline bool yellowish(const Rgb& c)
{
    return c[0] > 60 && c[1] > 50 && c[0] > c[2] + 40 && c[1] > c[2] + 30;
}

// One frame as read back, y downwards.
class Shot {
public:
    explicit Shot(UITestSupport::FramePixels pixels) : _pixels(std::move(pixels)) {}

    Rgb at(int x, int y) const;
    // How many pixels of the rectangle are within tolerance of the colour.
    int count(int x, int y, int w, int h, const Rgb& colour, int tolerance = 8) const;
    // How many pixels of the rectangle pass the test.
    int countIf(int x, int y, int w, int h, const std::function<bool(const Rgb&)>& test) const;

private:
    UITestSupport::FramePixels _pixels;
};

// The shared window with its bound screen, seen from the widgets: frames
// over a plain background in place of the globe, and real input aimed at
// the pixels where nanogui sees it.
class WidgetFixture : public UITestSupport::UIFixture {
protected:
    // Clears to the background, draws the screen and reads the frame back.
    Shot shot(const Rgb& background = {0, 0, 0});

    // Aim at a pixel of the window, which is where the screen sees it.
    void pointAt(int x, int y);
    void clickAt(int x, int y, int button = GLFW_MOUSE_BUTTON_LEFT, bool shift = false);
    void dragAt(int fromX, int fromY, int toX, int toY, int steps = 8);
    void scrollAt(int x, int y, bool up);
    // A press at least a second of nanogui's clock after the previous one,
    // so that no two presses of a test make a double click. Presses and
    // releases first restate where the pointer is.
    void pressApart(int button = GLFW_MOUSE_BUTTON_LEFT, bool shift = false);
    void releaseHere(int button = GLFW_MOUSE_BUTTON_LEFT, bool shift = false);
    void clickOn(const nanogui::Widget* widget);

    // Whether an event went past the user interface (to where the globe is).
    bool passedBelow(const std::string& event) const;
};

} // namespace WidgetTests
