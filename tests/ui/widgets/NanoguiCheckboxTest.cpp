/*
 * Tests a checkbox driven by simulated mouse events. The fixture places an 18 x 18 box at (100,
 * 100) and records each toggle together with the modifiers the box reports at that moment. The
 * tests check which clicks toggle the box, which ones pass through to the widget recorded below it
 * (through passedBelow), and how the outline is drawn.
 */
#include "WidgetFixture.h"

#include "ui/widgets/NanoguiCheckbox.h"

#include <vector>

namespace WidgetTests {
namespace {

using Vorlanex::NanoguiCheckbox;

class NanoguiCheckboxTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        box = new NanoguiCheckbox(screen.get(), "");
        box->setPosition({100, 100});
        box->setSize({18, 18});
        // The modifiers are read inside the callback, so the record shows what the box knew when
        // it toggled.
        box->setCallback([this](bool checked) { seen.push_back({checked, box->modifiers()}); });
    }

    // Pairs the new state with the modifiers. The defaulted == lets EXPECT_EQ compare whole
    // vectors of toggles.
    struct Toggle {
        bool checked;
        int modifiers;
        bool operator==(const Toggle&) const = default;
    };
    NanoguiCheckbox* box = nullptr;
    std::vector<Toggle> seen;
};

TEST_F(NanoguiCheckboxTest, ShiftClickTogglesWithTheModifiersKnownToTheCallback)
{
    // (108, 108) lies inside the box. A shift-click and then a plain click toggle it on and then
    // off, and each toggle carries its own modifiers.
    clickAt(108, 108, GLFW_MOUSE_BUTTON_LEFT, true);
    clickAt(108, 108);
    EXPECT_EQ(seen, (std::vector<Toggle>{{true, GLFW_MOD_SHIFT}, {false, 0}}));
    EXPECT_FALSE(box->checked());
    // The box takes the left press, so it never reaches the widget below.
    EXPECT_FALSE(passedBelow("button 0 1"));
}

TEST_F(NanoguiCheckboxTest, RightClickIsNotTakenAndChangesNothing)
{
    // A right click passes both its press and its release below and does not toggle the box.
    clickAt(108, 108, GLFW_MOUSE_BUTTON_RIGHT);
    EXPECT_TRUE(passedBelow("button 1 1"));
    EXPECT_TRUE(passedBelow("button 1 0"));
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(box->checked());
}

TEST_F(NanoguiCheckboxTest, ReleaseOutsideAfterAPressDoesNotToggle)
{
    // The press is inside the box and the release is at (300, 300), outside it.
    dragAt(108, 108, 300, 300);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(box->checked());
    EXPECT_FALSE(box->pushed());
}

TEST_F(NanoguiCheckboxTest, DisabledTakesNoClick)
{
    box->setEnabled(false);
    clickAt(108, 108);
    EXPECT_TRUE(seen.empty());
}

TEST_F(NanoguiCheckboxTest, OutlinesItsBox)
{
    box->setOutlineColor(nanogui::Color(255, 0, 0, 255));
    Shot frame = shot();
    // A square of the widget's height less 2, from (x + 1, y + 1): its left
    // edge straddles columns x and x + 1, its right edge x + 16 and x + 17.
    for (int x : {100, 101, 116, 117})
        EXPECT_TRUE(near(frame.at(x, 110), {128, 0, 0}, 6)) << x;
    // Columns 99 and 118 lie just outside the outline and stay black.
    EXPECT_TRUE(near(frame.at(99, 110), {0, 0, 0}));
    EXPECT_TRUE(near(frame.at(118, 110), {0, 0, 0}));
}

} // namespace
} // namespace WidgetTests
