/*
 * Checks the camera control panel placed at (240, 10) with a size of 406 by 24. It covers the
 * captions the camera callbacks write, where the three text groups sit, the scale tooltip, the
 * four action buttons, the Z-rotation lock toggle, the fixed-size behaviour and how the bar is
 * painted. SetUp builds and lays out the panel on the fixture's screen, and each test then acts
 * through the fixture's pointer and screenshot helpers. below.seen records what reaches the widget
 * underneath, so tests can check that clicks on the panel stay in it.
 */
#include "DialogsFixture.h"
#include "FramePng.h"

#include "ui/views/NanoguiCameraControl.h"
#include "ui/widgets/NanoguiScale.h"

#include <nanogui/button.h>

#include <string>
#include <vector>

namespace ViewTests {
namespace {

using Vorlanex::NanoguiCameraControl;
using WidgetTests::Rgb;
using WidgetTests::Shot;

// The panel where the "Camera" blueprint puts it by default.
class NanoguiCameraControlTest : public DialogsFixture {
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        // A fatal failure in the base setup leaves no screen to build on, so stop before creating
        // the panel.
        if (HasFatalFailure())
            return;
        panel = new NanoguiCameraControl(screen.get());
        panel->setPosition(240, 10);
        panel->setFixedSize(406, 24);
        // Both requestLayout and layout run before any test reads absolute positions; the expected
        // x offsets below are sums starting from these 240/10 coordinates.
        panel->requestLayout();
        layout();
    }

    nanogui::Button* button(const std::string& tooltip)
    {
        // Returns nullptr both when no child has that tooltip and when the child found is not a
        // button, which callers test with ASSERT_NE.
        return dynamic_cast<nanogui::Button*>(byTooltip(panel, tooltip));
    }

    NanoguiCameraControl* panel = nullptr;
};

TEST_F(NanoguiCameraControlTest, ShowsTheTextsWrittenIntoIt)
{
    Shot blank = shot();
    // Before any caption is written, the altitude shows a zero-filled placeholder, while location
    // and scale draw nothing.
    EXPECT_EQ(panel->altitudeLabel->caption(), "00000m");
    EXPECT_EQ(brightPixels(blank, panel->locationLabel), 0) << "empty until the cursor is first reported";
    EXPECT_EQ(brightPixels(blank, panel->scale->label()), 0);
    EXPECT_TRUE(panel->scale->tooltip().empty());
    // Kept as a baseline, so the later check can tell that the new altitude caption was drawn
    // rather than the placeholder.
    const int zeros = brightPixels(blank, panel->altitudeLabel);
    EXPECT_GT(zeros, 20);

    // As the camera callbacks write them.
    panel->locationLabel->setCaption("2.35°, 48.85°");
    panel->altitudeLabel->setCaption("6371.0km");
    panel->scale->setCaption("6.5km");
    panel->scale->setTooltip("1 pixel represents 100m \n(at the center of the screen)");
    Shot written = shot();
    EXPECT_GT(brightPixels(written, panel->locationLabel), 40);
    EXPECT_GT(brightPixels(written, panel->scale->label()), 15);
    EXPECT_NE(brightPixels(written, panel->altitudeLabel), zeros);

    // The texts stay inside the bar: each group is where its width puts it.
    EXPECT_EQ(panel->locationLabel->absolutePosition().x(), 240 + 3 + 20);
    EXPECT_EQ(panel->altitudeLabel->absolutePosition().x(), 240 + 3 + 118 + 10 + 20);
    EXPECT_EQ(panel->scale->absolutePosition().x(), 240 + 3 + 118 + 10 + 188 + 13);

    // The scale's tooltip shows while the pointer rests on it, under its caption.
    const nanogui::Vector2i ruler = panel->scale->absolutePosition() + nanogui::Vector2i(32, 18);
    pointAt(ruler.x(), ruler.y());
    // Moving the clock two seconds forward makes the pointer count as resting without a real wait,
    // so the tooltip is drawn in the next shot.
    glfwSetTime(glfwGetTime() + 2.0);
    Shot tooltip = shot();
    // Counts near-white tooltip text pixels in a 150 by 50 box, centred horizontally on the
    // pointer and starting 10 pixels under it.
    EXPECT_GT(tooltip.countIf(ruler.x() - 75, ruler.y() + 10, 150, 50,
                              [](const Rgb& c) { return c[0] > 150 && c[1] > 150 && c[2] > 150; }),
              50);
}

TEST_F(NanoguiCameraControlTest, TheWidestTextsStayOnOneLine)
{
    // Pairs the longest location and altitude captions with short ones, so both width extremes are
    // checked.
    const std::pair<nanogui::Label*, const char*> cases[] = {{panel->locationLabel, "-179.99°, -89.99°"},
                                                             {panel->locationLabel, "Lost in space"},
                                                             {panel->altitudeLabel, "50968.1km"},
                                                             {panel->altitudeLabel, "637m"}};
    for (const auto& [label, text] : cases) {
        SCOPED_TRACE(text);
        label->setCaption(text);
        Shot frame = shot();
        // The strip checked starts at y = 34, the bar's bottom edge (10 + 24). It spans the
        // label's width and 30 rows, and any channel above 60 counts as text.
        const nanogui::Vector2i at = label->absolutePosition();
        EXPECT_GT(brightPixels(frame, label), 30);
        // A wrapped caption would spill a second line under the bar.
        EXPECT_EQ(frame.countIf(at.x(), 10 + 24, label->width(), 30,
                                [](const Rgb& c) { return c[0] > 60 || c[1] > 60 || c[2] > 60; }),
                  0);
    }
}

TEST_F(NanoguiCameraControlTest, ButtonsFireTheirCallbacksOnlyOnceInstalled)
{
    std::vector<std::string> fired;
    // Pairs each button's tooltip with the callback slot it should call, in the order the buttons
    // are later pressed and expected.
    const std::vector<std::pair<std::string, std::function<void()>*>> buttons{
        {"Zoom in", &panel->zoomInCallback},
        {"Zoom out", &panel->zoomOutCallback},
        {"Reset zoom and location", &panel->resetCallback},
        {"Align vertical axis with the poles", &panel->alignWithPolesCallback}};

    // Nothing installed yet: presses do nothing.
    for (const auto& [tooltip, callback] : buttons) {
        // ASSERT stops the test here, before clickOn could be handed a null button.
        ASSERT_NE(button(tooltip), nullptr) << tooltip;
        // Presses with the callbacks still empty must leave the panel usable; nothing can reach
        // fired yet.
        clickOn(button(tooltip));
    }
    // name is copied into each lambda because tooltip is a loop binding that ends with its
    // iteration.
    for (const auto& [tooltip, callback] : buttons)
        *callback = [&fired, name = tooltip] { fired.push_back(name); };
    for (const auto& [tooltip, callback] : buttons)
        clickOn(button(tooltip));
    EXPECT_EQ(fired, (std::vector<std::string>{"Zoom in", "Zoom out", "Reset zoom and location",
                                               "Align vertical axis with the poles"}));
    // Clicks handled by the panel must not reach the widget underneath, whose events are recorded
    // in below.seen.
    EXPECT_TRUE(below.seen.empty()) << "the globe saw " << below.seen.front();
}

TEST_F(NanoguiCameraControlTest, TheLockToggleStartsPushedAndReportsEveryNewState)
{
    nanogui::Button* lock = button("Prevent rotation on the Z axis");
    ASSERT_NE(lock, nullptr);
    // Pushed from construction, before any callback is set.
    EXPECT_TRUE(lock->pushed());
    clickOn(lock); // no callback yet: only the state changes
    EXPECT_FALSE(lock->pushed());

    std::vector<bool> states;
    panel->lockZRotationCallback = [&](bool pushed) { states.push_back(pushed); };
    // Three clicks starting from unpushed report true, false, true: one call per click, each
    // carrying the new state.
    for (int i = 0; i < 3; ++i)
        clickOn(lock);
    EXPECT_EQ(states, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(lock->pushed());
}

TEST_F(NanoguiCameraControlTest, SettingItsSizeAlwaysSucceedsAndReportsNoResize)
{
    int resizes = 0;
    ASSERT_TRUE(panel->setResizeCallback([&](Vorlanex::IComponent*) { ++resizes; }));
    // Both the current size and a different one return true, and neither triggers the resize
    // callback.
    EXPECT_TRUE(panel->setFixedSize(406, 24));
    EXPECT_TRUE(panel->setFixedSize(500, 30));
    EXPECT_EQ(panel->fixedSize(), nanogui::Vector2i(500, 30));
    EXPECT_EQ(resizes, 0);
}

TEST_F(NanoguiCameraControlTest, TranslucentBarUnderOpaqueIcons)
{
    Shot frame = shot();
    // Inside the rounded bar, away from any child: white at 10/255 over black.
    const nanogui::Vector2i gap = panel->absolutePosition() + nanogui::Vector2i(3 + 118 + 5, 12);
    // Tolerance 2 allows for rounding in the blended colour.
    EXPECT_TRUE(WidgetTests::near(frame.at(gap.x(), gap.y()), {10, 10, 10}, 2));
    // Beyond the rounded corner: untouched.
    EXPECT_TRUE(WidgetTests::near(frame.at(241, 11), {0, 0, 0}, 1));
    // The location glyph is drawn in full white over the bar.
    const nanogui::Vector2i glyph = panel->absolutePosition() + nanogui::Vector2i(3, 3);
    // Within the 20 by 20 box at the glyph's corner, more than 10 pixels must be within 10 of pure
    // white.
    EXPECT_GT(frame.count(glyph.x(), glyph.y(), 20, 20, {255, 255, 255}, 10), 10);
}

} // namespace
} // namespace ViewTests
