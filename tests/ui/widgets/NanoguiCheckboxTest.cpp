#include "WidgetScreen.h"

#include "ui/widgets/NanoguiCheckbox.h"

#include <GLFW/glfw3.h>

#include <vector>

namespace WidgetTests {
namespace {

using Vorlanex::NanoguiCheckbox;

class NanoguiCheckboxTest : public WidgetScreen {
protected:
    void SetUp() override
    {
        WidgetScreen::SetUp();
        box = new NanoguiCheckbox(&screen(), "");
        box->setPosition({100, 100});
        box->setSize({18, 18});
        box->setCallback([this](bool checked) { seen.push_back({checked, box->modifiers()}); });
    }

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
    click(105, 105, GLFW_MOUSE_BUTTON_LEFT, GLFW_MOD_SHIFT);
    click(105, 105);
    EXPECT_EQ(seen, (std::vector<Toggle>{{true, GLFW_MOD_SHIFT}, {false, 0}}));
    EXPECT_FALSE(box->checked());
}

TEST_F(NanoguiCheckboxTest, RightClickIsNotTakenAndChangesNothing)
{
    moveTo(105, 105);
    EXPECT_FALSE(screen().mouseButtonCallbackEvent(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0));
    EXPECT_FALSE(screen().mouseButtonCallbackEvent(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE, 0));
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(box->checked());
}

TEST_F(NanoguiCheckboxTest, ReleaseOutsideAfterAPressDoesNotToggle)
{
    drag(105, 105, 200, 200);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(box->checked());
    EXPECT_FALSE(box->pushed());
}

TEST_F(NanoguiCheckboxTest, DisabledTakesNoClick)
{
    box->setEnabled(false);
    click(105, 105);
    EXPECT_TRUE(seen.empty());
}

TEST_F(NanoguiCheckboxTest, OutlinesItsBox)
{
    box->setOutlineColor(nanogui::Color(255, 0, 0, 255));
    frame();
    // A square of the widget's height less 2, from (x + 1, y + 1): its left
    // edge straddles columns x and x + 1, its right edge x + 16 and x + 17.
    for (int x : {100, 101, 116, 117})
        EXPECT_TRUE(near(pixel(x, 110), {128, 0, 0}, 6)) << x;
    EXPECT_TRUE(near(pixel(99, 110), {0, 0, 0}));
    EXPECT_TRUE(near(pixel(118, 110), {0, 0, 0}));
}

} // namespace
} // namespace WidgetTests
