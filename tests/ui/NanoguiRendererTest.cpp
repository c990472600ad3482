#include <GL/glew.h>

#include "OtherWindow.h"
#include "UIFixture.h"

#include "runtime/FrameRequests.h"

#include <nanogui/button.h>
#include <nanogui/layout.h>
#include <nanogui/textbox.h>
#include <nanogui/window.h>

#include <GLFW/glfw3.h>

#include <chrono>

using UITestSupport::kHeight;
using UITestSupport::kWidth;
using UITestSupport::OtherWindow;
using UITestSupport::RGBA;

namespace {

class NanoguiRendererTest : public UITestSupport::UIFixture {
protected:
    // A nanogui window of 200 x 100 at (100, 100) holding a button.
    nanogui::Button* addPanel()
    {
        auto* panel = new nanogui::Window(screen.get(), "Panel");
        panel->setPosition({100, 100});
        panel->setFixedSize({200, 100});
        auto* button = new nanogui::Button(panel, "Press");
        button->setPosition({20, 40});
        button->setFixedSize({100, 30});
        button->setCallback([this] { ++pressed; });
        layout();
        button->setPosition({20, 40});
        return button;
    }

    // The frame as the window draws it: a flat colour in place of the globe,
    // then the screen.
    UITestSupport::FramePixels drawOver(const float colour[3])
    {
        glClearColor(colour[0], colour[1], colour[2], 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        return capture();
    }

    int pressed = 0;
};

TEST(NanoguiRendererInit, RefusesAWindowThatIsNotGLFW)
{
    OtherWindow other;
    Vorlanex::NanoguiRenderer screen;
    EXPECT_FALSE(screen.init(other));
    EXPECT_FALSE(screen.bound());
    // Unbound, it draws nothing and takes no event.
    EXPECT_FALSE(screen.render());
    EXPECT_FALSE(screen.onMouseButton(0, 1, 0));
    EXPECT_FALSE(screen.onResize(10, 10));
}

TEST_F(NanoguiRendererTest, BindsToTheWindowAtItsSize)
{
    EXPECT_TRUE(screen->bound());
    EXPECT_EQ(screen->glfwWindow(), handle());
    EXPECT_EQ(screen->size(), nanogui::Vector2i(kWidth, kHeight));
    // Binding again to the same window changes nothing.
    EXPECT_TRUE(screen->init(window));
}

TEST_F(NanoguiRendererTest, DrawsWidgetsOverTheFrameWithoutClearingIt)
{
    addPanel();
    const float red[3] = {1.f, 0.f, 0.f};
    auto pixels = drawOver(red);
    EXPECT_EQ(pixels.at(10, 10), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(pixels.at(kWidth - 10, kHeight - 10), (RGBA{255, 0, 0, 255}));
    // The panel covers its own place with the theme's window fill.
    RGBA inside = pixels.at(250, 180);
    EXPECT_LT(inside[0], 128) << "the panel was not drawn";
}

TEST_F(NanoguiRendererTest, HiddenScreenDrawsNothing)
{
    addPanel();
    screen->Widget::setVisible(false);
    EXPECT_FALSE(screen->render());
    const float red[3] = {1.f, 0.f, 0.f};
    auto pixels = drawOver(red);
    EXPECT_EQ(pixels.at(250, 180), (RGBA{255, 0, 0, 255}));
}

TEST_F(NanoguiRendererTest, ClickOnAWidgetStopsThereAndOnEmptySpaceGoesOn)
{
    addPanel();
    click(100 + 20 + 50, 100 + 40 + 15);
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(below.seen.empty()) << below.seen.front();

    click(600, 500);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(below.seen, (std::vector<std::string>{"button 0 1", "button 0 0"}));
    // Motion over empty space goes on as well.
    EXPECT_GT(below.cursorMoves, 0);
    EXPECT_EQ(below.lastCursor, (std::pair<double, double>{600, 500}));
}

TEST_F(NanoguiRendererTest, ReleaseGoesWhereItsPressWent)
{
    addPanel();
    // Pressed on the globe, released over the button: the globe's drag ends.
    moveMouse(600, 500);
    press(GLFW_MOUSE_BUTTON_LEFT);
    moveMouse(170, 155);
    release(GLFW_MOUSE_BUTTON_LEFT);
    EXPECT_EQ(below.seen, (std::vector<std::string>{"button 0 1", "button 0 0"}));
    EXPECT_EQ(pressed, 0);

    // Pressed on the button, released over empty space: the globe sees neither.
    below.seen.clear();
    moveMouse(170, 155);
    press(GLFW_MOUSE_BUTTON_LEFT);
    moveMouse(600, 500);
    release(GLFW_MOUSE_BUTTON_LEFT);
    EXPECT_TRUE(below.seen.empty()) << below.seen.front();
}

TEST_F(NanoguiRendererTest, TypedTextReachesTheFocusedTextBox)
{
    auto* panel = new nanogui::Window(screen.get(), "Panel");
    panel->setPosition({100, 100});
    panel->setLayout(new nanogui::GroupLayout());
    auto* box = new nanogui::TextBox(panel, "");
    box->setEditable(true);
    box->setFixedSize({200, 30});
    layout();
    nanogui::Vector2i at = box->absolutePosition() + nanogui::Vector2i(100, 15);
    click(at.x(), at.y());
    type("2024-02");
    EXPECT_EQ(box->value(), "") << "committed before Return";
    tapKey("Return");
    EXPECT_EQ(box->value(), "2024-02");
    // No typed character nor key press reached the globe (the release of
    // Return comes after the box let the focus go).
    for (const auto& event : below.seen)
        EXPECT_TRUE(event.starts_with("key ") && event.ends_with(" 0")) << event;
}

// Control+A closes the viewer, but in a text entry it is the entry's own.
TEST_F(NanoguiRendererTest, ControlAInATextEntryDoesNotCloseTheWindow)
{
    auto* panel = new nanogui::Window(screen.get(), "Panel");
    panel->setPosition({100, 100});
    panel->setLayout(new nanogui::GroupLayout());
    auto* box = new nanogui::TextBox(panel, "");
    box->setEditable(true);
    box->setFixedSize({200, 30});
    layout();
    nanogui::Vector2i at = box->absolutePosition() + nanogui::Vector2i(100, 15);
    click(at.x(), at.y());
    type("2024");
    EXPECT_TRUE(screen->editsText());

    tapKey("a", false, true);
    EXPECT_FALSE(glfwWindowShouldClose(handle()));
    tapKey("Return");
    EXPECT_EQ(box->value(), "2024");
    EXPECT_FALSE(screen->editsText());

    tapKey("a", false, true);
    EXPECT_TRUE(glfwWindowShouldClose(handle()));
    glfwSetWindowShouldClose(handle(), GLFW_FALSE);
}

TEST_F(NanoguiRendererTest, ResizeReachesTheCallbackOnceAfterTheScreenTookIt)
{
    std::vector<nanogui::Vector2i> sizes;
    screen->resizeCallback = [&](int width, int height) {
        sizes.push_back(screen->size());
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 480);
    };
    ASSERT_TRUE(resizeWindow(640, 480));
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], nanogui::Vector2i(640, 480));
    // The globe after the screen still gets the new size.
    EXPECT_EQ(below.seen.back(), "resize 640 480");
}

// A window at rest draws a hovered widget's tooltip as it fades in, half a
// second to a second after the pointer stopped, then draws no more; over a
// widget without one nothing follows the frame of the move.
TEST_F(NanoguiRendererTest, AtRestTheFramesOfAFadingTooltipAreDrawnAndNoMore)
{
    nanogui::Button* button = addPanel();
    struct HoverCase {
        const char* what;
        std::string tooltip;
        bool fades;
    };
    const HoverCase cases[] = {{"with a tooltip", "Presses the button", true}, {"without one", "", false}};
    for (const HoverCase& row : cases) {
        SCOPED_TRACE(row.what);
        button->setTooltip(row.tooltip);
        window.restWhenIdle(std::chrono::seconds(1));
        moveMouse(10, 10);
        // Rested: nothing asked for, the last tooltip long gone.
        glfwSetTime(glfwGetTime() + 2.0);
        for (int i = 0; i < 3; ++i)
            frame();
        Vorlanex::FrameRequests::instance().clear();

        moveMouse(100 + 20 + 50, 100 + 40 + 15);
        const double moved = glfwGetTime();
        int framesAfterMove = 0;
        double lastFrame = moved;
        // Until three calls in a row draw nothing: three seconds of rest.
        for (int quiet = 0, calls = 0; quiet < 3 && calls < 1000; ++calls) {
            const uint64_t drawn = window.framesDrawn();
            frame();
            if (window.framesDrawn() == drawn) {
                ++quiet;
                continue;
            }
            quiet = 0;
            ++framesAfterMove;
            lastFrame = glfwGetTime();
        }
        if (row.fades) {
            // However slow the frames, the last one comes once it is whole.
            EXPECT_GE(lastFrame - moved, 1.0) << "the tooltip was left half faded in";
            EXPECT_GE(framesAfterMove, 2);
        } else {
            EXPECT_LE(framesAfterMove, 3);
        }
    }
    window.restWhenIdle(std::chrono::milliseconds{0});
}

} // namespace
