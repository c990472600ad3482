#include "WidgetScreen.h"

#include "ui/widgets/NanoguiCornerAnchor.h"

#include <GLFW/glfw3.h>

#include <array>
#include <vector>

namespace WidgetTests {
namespace {

using Vorlanex::NanoguiCornerAnchor;

class NanoguiCornerAnchorTest : public WidgetScreen {
protected:
    void SetUp() override
    {
        WidgetScreen::SetUp();
        anchor = new NanoguiCornerAnchor(&screen());
        anchor->setPositionCallback([this](int x, int y, int w, int h) { reported.push_back({x, y, w, h}); });
        anchor->setClickCallback([this] { ++clicks; });
        anchor->setSize({32, 32});
    }

    NanoguiCornerAnchor* anchor = nullptr;
    std::vector<std::array<int, 4>> reported;
    int clicks = 0;
};

TEST_F(NanoguiCornerAnchorTest, SitsInItsCornerWithItsInnerCornerRounded)
{
    struct Case {
        uint8_t corner;
        nanogui::Vector2i position;
        uint8_t rounded;
    };
    const Case cases[] = {{NanoguiCornerAnchor::TopLeft, {0, 0}, NanoguiCornerAnchor::BottomRight},
                          {NanoguiCornerAnchor::TopRight, {608, 0}, NanoguiCornerAnchor::BottomLeft},
                          {NanoguiCornerAnchor::BottomLeft, {0, 448}, NanoguiCornerAnchor::TopRight},
                          {NanoguiCornerAnchor::BottomRight, {608, 448}, NanoguiCornerAnchor::TopLeft}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "corner " << int(c.corner));
        reported.clear();
        anchor->setCorner(c.corner);
        anchor->updatePosition();
        EXPECT_EQ(anchor->position(), c.position);
        EXPECT_EQ(reported, (std::vector<std::array<int, 4>>{{c.position.x(), c.position.y(), 32, 32}}));
        for (uint8_t corner = 0; corner < 4; ++corner)
            EXPECT_EQ(anchor->radius(corner), corner == c.rounded ? 16 : 0);
    }
    // Drawn: the outer corner is filled, the rounded inner one is not.
    anchor->setCorner(NanoguiCornerAnchor::TopLeft);
    anchor->updatePosition();
    frame();
    EXPECT_FALSE(near(pixel(0, 0), {0, 0, 0}, 20));
    EXPECT_TRUE(near(pixel(31, 31), {0, 0, 0}, 2));
}

TEST_F(NanoguiCornerAnchorTest, ShiftClickCyclesItsCornersPlainClickCallsBack)
{
    anchor->setCorners({0, 1});
    click(10, 10, GLFW_MOUSE_BUTTON_LEFT, GLFW_MOD_SHIFT);
    EXPECT_EQ(anchor->corner(), 1);
    EXPECT_EQ(anchor->position(), nanogui::Vector2i(608, 0));
    EXPECT_EQ(clicks, 0);
    click(620, 10, GLFW_MOUSE_BUTTON_LEFT, GLFW_MOD_SHIFT);
    EXPECT_EQ(anchor->corner(), 0);
    click(10, 10);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(anchor->corner(), 0);
}

TEST_F(NanoguiCornerAnchorTest, PressesAndOtherButtonsAreTakenAndDoNothing)
{
    anchor->setCorners({0, 1});
    moveTo(10, 10);
    EXPECT_TRUE(screen().mouseButtonCallbackEvent(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, GLFW_MOD_SHIFT));
    EXPECT_TRUE(screen().mouseButtonCallbackEvent(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0));
    EXPECT_TRUE(screen().mouseButtonCallbackEvent(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE, GLFW_MOD_SHIFT));
    EXPECT_EQ(anchor->corner(), 0);
    EXPECT_EQ(clicks, 0);
}

TEST_F(NanoguiCornerAnchorTest, ShiftClickWithoutCornersStays)
{
    click(10, 10, GLFW_MOUSE_BUTTON_LEFT, GLFW_MOD_SHIFT);
    EXPECT_EQ(anchor->corner(), 0);
    // A current corner missing from the list moves to the list's first.
    anchor->setCorners({2, 3});
    click(10, 10, GLFW_MOUSE_BUTTON_LEFT, GLFW_MOD_SHIFT);
    EXPECT_EQ(anchor->corner(), 2);
}

} // namespace
} // namespace WidgetTests
