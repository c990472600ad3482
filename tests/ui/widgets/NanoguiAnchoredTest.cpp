/*
 * Tests NanoguiAnchored, a popover tied to an anchor widget. SetUp places a 20x20 anchor at (500,
 * 300) with a 200x100 popover created on it. The cases check the position and arrow for each side
 * and that a relayout fits the content and re-centres on a moved anchor. They also check that
 * pointer events over the popover go no further and that creation without a screen fails with an
 * error log line.
 */
#include "WidgetFixture.h"

#include "ui/widgets/NanoguiAnchored.h"

#include <nanogui/layout.h>

#include <vector>

namespace WidgetTests {
namespace {

using Vorlanex::NanoguiAnchored;

class NanoguiAnchoredTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        anchor = new nanogui::Widget(screen.get());
        anchor->setPosition({500, 300});
        anchor->setSize({20, 20});
        popover = NanoguiAnchored::create(anchor);
        ASSERT_NE(popover, nullptr);
        popover->setSize({200, 100});
    }

    nanogui::Widget* anchor = nullptr;
    NanoguiAnchored* popover = nullptr;
};

TEST_F(NanoguiAnchoredTest, StandsBesideItsAnchorWithItsArrowPointingAtIt)
{
    const Rgb white{255, 255, 255};
    const Rgb shaded{55, 55, 55}; // black at alpha 200 over white
    struct Case {
        uint8_t side;
        nanogui::Vector2i position;
        nanogui::Vector2i inArrow;  // just inside the arrow, near its tip
        nanogui::Vector2i offArrow; // beside the arrow, outside the box
    };
    // Above: x = 500 + 10 - 100 = 410, y = 300 - 100 - 10 = 190. Below: y = 320 + 10. Left: x =
    // 500 - 200 - 10 = 290, y = 310 - 50 = 260. Right: x = 520 + 10.
    const Case cases[] = {
        {NanoguiAnchored::Above, {410, 190}, {510, 297}, {502, 297}},
        {NanoguiAnchored::Below, {410, 330}, {510, 323}, {502, 323}},
        {NanoguiAnchored::Left, {290, 260}, {497, 310}, {497, 302}},
        {NanoguiAnchored::Right, {530, 260}, {523, 310}, {523, 302}},
        // Placed above and to the left; the arrow of "above" wins.
        {NanoguiAnchored::Left | NanoguiAnchored::Above, {290, 190}, {390, 297}, {382, 297}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << int(c.side));
        popover->setSide(c.side);
        Shot frame = shot(white);
        EXPECT_EQ(popover->position(), c.position);
        // The box's centre must show the shaded fill.
        EXPECT_TRUE(near(frame.at(c.position.x() + 100, c.position.y() + 50), shaded));
        EXPECT_TRUE(near(frame.at(c.inArrow.x(), c.inArrow.y()), shaded, 20));
        EXPECT_TRUE(near(frame.at(c.offArrow.x(), c.offArrow.y()), white));
    }
}

TEST_F(NanoguiAnchoredTest, FollowsItsAnchorAndFitsItsContentOnRelayout)
{
    anchor->setPosition({100, 300});
    popover->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical));
    auto* content = new nanogui::Widget(popover);
    content->setFixedSize({60, 40});
    // The relayout flag makes the next draw size the popover to its layout and clear the flag.
    popover->setRelayout(true);
    shot();
    EXPECT_EQ(popover->size(), nanogui::Vector2i(60, 40));
    EXPECT_FALSE(popover->relayout());
    // Centred over the anchor: 100 + trunc(-20); 300 + trunc(-10) - trunc(30 + 10).
    EXPECT_EQ(popover->position(), nanogui::Vector2i(80, 250));
}

TEST_F(NanoguiAnchoredTest, TakesEveryClickDragAndScrollOverIt)
{
    std::vector<bool> entered;
    popover->setMouseEnterCallback([&](bool in) { entered.push_back(in); });
    shot();
    pointAt(100, 100);
    // The drag runs inside the popover's box, which spans x 410–610 and y 190–290.
    dragAt(450, 220, 470, 240);
    scroll(true);
    pointAt(100, 100);
    // One enter and one leave: the pointer went in with the drag and out at (100, 100).
    EXPECT_EQ(entered, (std::vector<bool>{true, false}));
    EXPECT_TRUE(log.contains("mouse enter", "debug"));
    EXPECT_TRUE(below.seen.empty());
    // Off the popover, the empty screen takes nothing.
    scroll(true);
    // Off the popover, the scroll passes through to the handler below.
    EXPECT_EQ(below.seen, (std::vector<std::string>{"scroll 1 0"}));
}

using NanoguiAnchoredWithoutScreenTest = WidgetFixture;

TEST_F(NanoguiAnchoredWithoutScreenTest, IsRefusedWithAnErrorLine)
{
    // The orphan has no screen above it; the ref keeps it alive, and the child belongs to it.
    nanogui::ref<nanogui::Widget> orphan = new nanogui::Widget(nullptr);
    auto* child = new nanogui::Widget(orphan.get());
    // Both a screenless widget and a null anchor are refused with nullptr.
    EXPECT_EQ(NanoguiAnchored::create(child), nullptr);
    EXPECT_EQ(NanoguiAnchored::create(nullptr), nullptr);
    EXPECT_TRUE(log.contains("Nanogui screen not found", "error"));
}

} // namespace
} // namespace WidgetTests
