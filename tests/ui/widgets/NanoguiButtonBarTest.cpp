/*
 * Tests a button bar whose init takes matching lists of values and tooltips plus one button size,
 * and builds one button per value. When a button becomes pushed, the bar reports that button's
 * value through its callback. The fixture puts the bar on the shared screen at (50, 50) and
 * records every reported caption in order, so each test compares that record after simulated
 * clicks.
 */
#include "WidgetFixture.h"

#include "ui/widgets/NanoguiButtonBar.h"

#include <string>
#include <vector>

namespace WidgetTests {
namespace {

using Vorlanex::NanoguiButtonBar;

class NanoguiButtonBarTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        bar = new NanoguiButtonBar(screen.get());
        bar->setPosition({50, 50});
        bar->setCallback([this](const std::string& caption) { seen.push_back(caption); });
    }

    NanoguiButtonBar* bar = nullptr;
    std::vector<std::string> seen;
};

TEST_F(NanoguiButtonBarTest, ValuesAndTooltipsMustPair)
{
    // Three values against two tooltips make init fail, and it must build nothing: no buttons and
    // no child widgets.
    EXPECT_FALSE(bar->init({"1h", "1d", "1w"}, {"hour", "day"}, {40, 20}));
    EXPECT_TRUE(bar->buttons().empty());
    EXPECT_TRUE(bar->children().empty());
    EXPECT_TRUE(log.contains("Each button must have a value AND a tooltip, but the number of values (3) and "
                             "tooltips (2) do not match",
                             "error"));
}

TEST_F(NanoguiButtonBarTest, SelectingReleasesThePreviousAndReportsOnce)
{
    ASSERT_TRUE(bar->init({"1h", "1d", "1w"}, {"hour", "day", "week"}, {40, 20}));
    layout();
    ASSERT_EQ(bar->buttons().size(), 3u);
    EXPECT_EQ(bar->buttons()[1]->tooltip(), "day");
    // The {40, 20} given to init is the size of every button. With the one-pixel gap, each button
    // starts 40 + 1 = 41 pixels after the previous one.
    EXPECT_EQ(bar->buttons()[1]->size(), nanogui::Vector2i(40, 20));
    // Laid out left to right, one pixel apart.
    EXPECT_EQ(bar->buttons()[1]->position().x(), bar->buttons()[0]->position().x() + 41);

    clickOn(bar->buttons()[0]);
    clickOn(bar->buttons()[1]);
    // Each click on a button that is not yet pushed reports exactly one value, and it releases the
    // button pushed before it.
    EXPECT_EQ(seen, (std::vector<std::string>{"1h", "1d"}));
    EXPECT_FALSE(bar->buttons()[0]->pushed());
    EXPECT_TRUE(bar->buttons()[1]->pushed());

    // The pushed one again: nothing new.
    clickOn(bar->buttons()[1]);
    // Clicking the button that is already pushed adds nothing to the record, which stays at the
    // two earlier values.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(log.contains("Selection changed to: 1d", "debug"));
}

} // namespace
} // namespace WidgetTests
