/*
 * Tests a label that, when given a fixed width, cuts a too-long caption with dots to that width
 * and shows the full caption as its tooltip. Without a fixed width, it measures like a plain
 * nanogui::Label. makeLabel draws each label in a 500-pixel area, so that only the label's own cut
 * can keep the text short. textEnd finds where the white text stops in a screenshot.
 */
#include "WidgetFixture.h"

#include "ui/widgets/NanoguiFixedSizeLabel.h"

#include <nanogui/theme.h>

namespace WidgetTests {
namespace {

using Vorlanex::NanoguiFixedSizeLabel;

class NanoguiFixedSizeLabelTest : public WidgetFixture {
protected:
    // A label limited to 100 pixels but drawn in a wider area, so that only
    // its own cut can keep the text short.
    NanoguiFixedSizeLabel* makeLabel(const std::string& caption, int limit)
    {
        auto* label = new NanoguiFixedSizeLabel(screen.get(), "", "sans", 16);
        label->setCaption(caption);
        label->setColor(nanogui::Color(255, 255, 255, 255));
        label->setPosition({100, 100});
        label->setFixedWidth(limit);
        label->setSize({500, 20});
        return label;
    }

    // The rightmost column of the label's row holding text, or -1.
    static int textEnd(const Shot& frame)
    {
        // Scans from 599 (100 + 500 - 1) leftward. It returns the first column with any near-white
        // pixel in the label's 20 rows.
        for (int x = 599; x >= 100; --x)
            if (frame.count(x, 100, 1, 20, {255, 255, 255}, 160) > 0)
                return x;
        return -1;
    }
};

TEST_F(NanoguiFixedSizeLabelTest, AShortCaptionShowsWhole)
{
    NanoguiFixedSizeLabel* label = makeLabel("Wind", 100);
    nanogui::Vector2i preferred = label->preferredSize(screen->nvgContext());
    EXPECT_LT(preferred.x(), 100);
    // The preferred height is the theme's standard font size.
    EXPECT_EQ(preferred.y(), screen->theme()->mStandardFontSize);
    const int end = textEnd(shot());
    // The text ends within a few pixels of the preferred width: past 100 + width - 4, and at most
    // 100 + width + 1.
    EXPECT_GT(end, 100 + preferred.x() - 4);
    EXPECT_LE(end, 100 + preferred.x() + 1);
}

TEST_F(NanoguiFixedSizeLabelTest, ALongCaptionIsCutWithDotsToTheFixedWidth)
{
    const std::string caption = "Sea surface temperature anomaly of the merged analysis";
    NanoguiFixedSizeLabel* label = makeLabel(caption, 100);
    EXPECT_EQ(label->tooltip(), caption);
    // A cut label asks for exactly its fixed width.
    EXPECT_EQ(label->preferredSize(screen->nvgContext()), nanogui::Vector2i(100, screen->theme()->mStandardFontSize));
    // "Sea surface" and the dots, within the 100 pixels.
    const int end = textEnd(shot());
    EXPECT_GT(end, 100 + 60);
    EXPECT_LE(end, 100 + 100);
}

TEST_F(NanoguiFixedSizeLabelTest, WithoutFixedWidthItIsANanoguiLabel)
{
    const std::string caption = "Sea surface temperature anomaly of the merged analysis";
    NanoguiFixedSizeLabel* label = makeLabel(caption, 0);
    auto* plain = new nanogui::Label(screen.get(), caption, "sans", 16);
    EXPECT_EQ(label->preferredSize(screen->nvgContext()), plain->preferredSize(screen->nvgContext()));
    // Uncut, the caption reaches past x = 350.
    EXPECT_GT(textEnd(shot()), 100 + 250);
}

} // namespace
} // namespace WidgetTests
