/*
 * Tests a flat button that draws coverage bars along its top and bottom edges, for a span given as
 * fractions of its width. It hides its caption when disabled, draws frames when pushed, and takes
 * clicks like a nanogui button. makeButton puts each button on the screen with a font size of 20.
 */
#include "WidgetFixture.h"

#include "ui/widgets/NanoguiFlatButton.h"

namespace WidgetTests {
namespace {

using Vorlanex::NanoguiFlatButton;

class NanoguiFlatButtonTest : public WidgetFixture {
protected:
    NanoguiFlatButton* makeButton(int x, int y, int w, int h)
    {
        auto* button = new NanoguiFlatButton(screen.get());
        button->setPosition({x, y});
        button->setSize({w, h});
        button->setFontSize(20);
        return button;
    }
};

TEST_F(NanoguiFlatButtonTest, CoverageBarsSpanTheirFractionOfTheWidth)
{
    struct Case {
        float start;
        float width;
        bool bars;
    };
    // A negative start or a zero width draws no bars.
    const Case cases[] = {{0.25f, 0.5f, true}, {-1.f, 0.5f, false}, {0.25f, 0.f, false}};
    const Rgb bar{157, 24, 24}; // (200, 30, 30) at alpha 200 over black
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "span " << c.start << " " << c.width);
        NanoguiFlatButton* button = makeButton(100, 100, 40, 20);
        button->setSpan(c.start, c.width);
        Shot frame = shot();
        // Bars from x + 10, 20 pixels wide: 2 rows at the top, 3 at the bottom.
        EXPECT_EQ(frame.count(100, 100, 40, 2, bar), c.bars ? 2 * 20 : 0);
        EXPECT_EQ(frame.count(100, 117, 40, 3, bar), c.bars ? 3 * 20 : 0);
        if (c.bars) {
            EXPECT_TRUE(near(frame.at(110, 100), bar));
            // The last bar pixel is at x = 110 + 19 = 129 on the bottom row, 119. Columns 109 and
            // 130 lie just outside the bars.
            EXPECT_TRUE(near(frame.at(129, 119), bar));
            EXPECT_FALSE(near(frame.at(109, 100), bar));
            EXPECT_FALSE(near(frame.at(130, 119), bar));
        }
        // Removed so that the next case draws on a screen without this button.
        screen->removeChild(button);
    }
}

TEST_F(NanoguiFlatButtonTest, DisabledHidesItsCaptionPushedShowsFrames)
{
    NanoguiFlatButton* button = makeButton(100, 100, 120, 30);
    button->setCaption("WWWW");
    button->setTextColor(nanogui::Color(255, 255, 255, 255));
    button->setBackgroundColor(nanogui::Color(0, 0, 120, 255));
    const Rgb white{255, 255, 255};

    Shot enabled = shot();
    // More than 10 near-white pixels show that the enabled caption is drawn.
    EXPECT_GT(enabled.count(100, 100, 120, 30, white, 30), 10);
    // Released: no frame along the bottom row.
    EXPECT_TRUE(near(enabled.at(160, 129), {0, 0, 0}, 10));

    button->setEnabled(false);
    // When disabled, not one pixel of the caption comes near white.
    EXPECT_EQ(shot().count(100, 100, 120, 30, white, 100), 0);

    button->setEnabled(true);
    button->setPushed(true);
    Shot pushed = shot();
    // The light frame's bottom edge on the last row, the dark one's just above.
    EXPECT_TRUE(near(pushed.at(160, 129), {92, 92, 92}, 10));
    EXPECT_TRUE(near(pushed.at(160, 128), {29, 29, 29}, 10));
}

TEST_F(NanoguiFlatButtonTest, PushesAndCallsBackLikeANanoguiButton)
{
    NanoguiFlatButton* button = makeButton(100, 100, 40, 20);
    int pressed = 0;
    button->setCallback([&] { ++pressed; });
    clickAt(110, 110);
    EXPECT_EQ(pressed, 1);
    // A click on the button calls back once and is not passed below.
    EXPECT_FALSE(passedBelow("button 0 1"));
    clickAt(300, 300);
    EXPECT_EQ(pressed, 1);
    // A click at (300, 300) misses the button, so it passes below and does not call back.
    EXPECT_TRUE(passedBelow("button 0 1"));
}

} // namespace
} // namespace WidgetTests
