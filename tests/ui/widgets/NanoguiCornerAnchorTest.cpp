/*
 * Tests a 32 x 32 anchor that sits in one of the screen's corners and reports its rectangle
 * through a position callback. It rounds only the corner that faces into the screen. Shift-clicks
 * move it through a list of allowed corners, and a plain click calls the click callback. The
 * fixture records every reported rectangle and counts the clicks.
 */
#include "WidgetFixture.h"

#include "ui/widgets/NanoguiCornerAnchor.h"

#include <array>
#include <vector>

namespace WidgetTests {
namespace {

using Vorlanex::NanoguiCornerAnchor;

class NanoguiCornerAnchorTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        anchor = new NanoguiCornerAnchor(screen.get());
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
    // Each case places the square flush with the screen edges, so the right and bottom corners
    // start at kWidth - 32 or kHeight - 32. The rounded corner is always the one diagonally
    // opposite.
    const Case cases[] = {
        {NanoguiCornerAnchor::TopLeft, {0, 0}, NanoguiCornerAnchor::BottomRight},
        {NanoguiCornerAnchor::TopRight, {kWidth - 32, 0}, NanoguiCornerAnchor::BottomLeft},
        {NanoguiCornerAnchor::BottomLeft, {0, kHeight - 32}, NanoguiCornerAnchor::TopRight},
        {NanoguiCornerAnchor::BottomRight, {kWidth - 32, kHeight - 32}, NanoguiCornerAnchor::TopLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "corner " << int(c.corner));
        // Cleared for each case so that the check expects exactly one report from each
        // updatePosition.
        reported.clear();
        anchor->setCorner(c.corner);
        anchor->updatePosition();
        EXPECT_EQ(anchor->position(), c.position);
        EXPECT_EQ(reported, (std::vector<std::array<int, 4>>{{c.position.x(), c.position.y(), 32, 32}}));
        // A radius of 16 is half of the 32-pixel side, and it is set only on the inner corner.
        for (uint8_t corner = 0; corner < 4; ++corner)
            EXPECT_EQ(anchor->radius(corner), corner == c.rounded ? 16 : 0);
    }
    // Drawn: the outer corner is filled, the rounded inner one is not.
    anchor->setCorner(NanoguiCornerAnchor::TopLeft);
    anchor->updatePosition();
    Shot frame = shot();
    // The outer corner at (0, 0) is painted. The pixel at (31, 31) falls inside the rounded inner
    // corner and stays the black background.
    EXPECT_FALSE(near(frame.at(0, 0), {0, 0, 0}, 20));
    EXPECT_TRUE(near(frame.at(31, 31), {0, 0, 0}, 2));
}

TEST_F(NanoguiCornerAnchorTest, ShiftClickCyclesItsCornersPlainClickCallsBack)
{
    anchor->setCorners({0, 1});
    // From corner 0, a shift-click moves to the next listed corner, 1, which the position check
    // puts at the top right. The click callback is not called.
    clickAt(10, 10, GLFW_MOUSE_BUTTON_LEFT, true);
    EXPECT_EQ(anchor->corner(), 1);
    EXPECT_EQ(anchor->position(), nanogui::Vector2i(kWidth - 32, 0));
    EXPECT_EQ(clicks, 0);
    // The anchor has moved, so this click aims at (kWidth - 20, 10). The cycle wraps from the last
    // listed corner back to 0.
    clickAt(kWidth - 20, 10, GLFW_MOUSE_BUTTON_LEFT, true);
    EXPECT_EQ(anchor->corner(), 0);
    clickAt(10, 10);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(anchor->corner(), 0);
}

TEST_F(NanoguiCornerAnchorTest, PressesAndOtherButtonsAreTakenAndDoNothing)
{
    anchor->setCorners({0, 1});
    pointAt(10, 10);
    pressApart(GLFW_MOUSE_BUTTON_LEFT, true);
    clickAt(10, 10, GLFW_MOUSE_BUTTON_RIGHT, true);
    // A lone press and a right shift-click are both taken, so nothing reaches below. Yet neither
    // changes the corner or counts a click.
    EXPECT_EQ(anchor->corner(), 0);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(below.seen.empty());
}

TEST_F(NanoguiCornerAnchorTest, ShiftClickWithoutCornersStays)
{
    // With no corners listed, a shift-click leaves the anchor at corner 0.
    clickAt(10, 10, GLFW_MOUSE_BUTTON_LEFT, true);
    EXPECT_EQ(anchor->corner(), 0);
    // A current corner missing from the list moves to the list's first.
    anchor->setCorners({2, 3});
    clickAt(10, 10, GLFW_MOUSE_BUTTON_LEFT, true);
    EXPECT_EQ(anchor->corner(), 2);
}

} // namespace
} // namespace WidgetTests
