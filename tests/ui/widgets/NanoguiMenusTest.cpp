/*
 * Checks the main menu's reflow, the titled scrollable panel, and the side menu hung from a corner
 * anchor. Reflow gives each visible child a fixed height from the menu's height less the 12-pixel
 * gaps between them. A titled panel's list takes what is left after its title, header, footer and
 * separator. The side menu places its strip and main menu by the anchor's corner and opens or
 * closes when the anchor is clicked.
 */
#include "WidgetFixture.h"

#include "ui/widgets/NanoguiCornerAnchor.h"
#include "ui/widgets/NanoguiList.h"
#include "ui/widgets/NanoguiMainMenu.h"
#include "ui/widgets/NanoguiScrollableWithTitle.h"
#include "ui/widgets/NanoguiSideMenu.h"
#include "ui/widgets/NanoguiSortedList.h"

#include <nanogui/label.h>

#include <vector>

namespace WidgetTests {
namespace {

using Vorlanex::NanoguiCornerAnchor;
using Vorlanex::NanoguiMainMenu;
using Vorlanex::NanoguiScrollableWithTitle;
using Vorlanex::NanoguiSideMenu;

// A panel that prefers a given height.
class Panel : public nanogui::Widget {
public:
    Panel(nanogui::Widget* parent, int preferred) : nanogui::Widget(parent), _preferred(preferred) {}
    // The width is fixed at 100, and only the height differs between panels.
    nanogui::Vector2i preferredSize(NVGcontext*) const override { return {100, _preferred}; }

private:
    int _preferred;
};

class NanoguiMainMenuTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        menu = new NanoguiMainMenu(screen.get());
        menu->setFixedWidth(320);
    }

    // Reads back the fixed heights reflow gave, in child order, including those of hidden
    // children.
    std::vector<int> heights() const
    {
        std::vector<int> result;
        for (nanogui::Widget* child : menu->children())
            result.push_back(child->fixedHeight());
        return result;
    }

    NanoguiMainMenu* menu = nullptr;
};

TEST_F(NanoguiMainMenuTest, ReflowSharesTheHeightLeftAmongTheVisiblePanels)
{
    struct Case {
        const char* what;
        int fixedHeight;
        std::vector<int> preferred;
        std::vector<bool> shown;
        std::vector<int> given; // 0 for a hidden panel
    };
    // With 600 and three visible panels, two 12-pixel gaps leave 576. The 100-pixel panel fits a
    // third of that and keeps 100, and the other two split 476 into 238 each. With one hidden
    // panel, one gap leaves 588, split into 294 each. When the gaps exceed the menu, the preferred
    // heights stand.
    const Case cases[] = {
        {"cut to equal shares of what is left", 600, {100, 500, 300}, {true, true, true}, {100, 238, 238}},
        {"one panel taller than the menu", 600, {800}, {true}, {600}},
        {"one panel that fits", 600, {100}, {true}, {100}},
        {"hidden panels take no share and no gap", 600, {500, 400, 400}, {false, true, true}, {0, 294, 294}},
        {"gaps larger than the menu", 10, {100, 50, 30}, {true, true, true}, {100, 50, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (menu->childCount() > 0)
            menu->removeChild(0);
        menu->setFixedHeight(c.fixedHeight);
        for (size_t i = 0; i < c.preferred.size(); ++i)
            (new Panel(menu, c.preferred[i]))->setVisible(c.shown[i]);
        menu->reflow();
        EXPECT_EQ(heights(), c.given);
        EXPECT_TRUE(menu->relayout());
    }
    // Drawn stacked with 12-pixel gaps.
    shot();
    // The last case is still in the menu, so its first child is 100 high.
    EXPECT_EQ(menu->children()[1]->position().y(), menu->children()[0]->position().y() + 100 + 12);
    EXPECT_TRUE(log.contains("Child preferred height: 100", "debug"));
    EXPECT_TRUE(log.contains("Child actual height: 50", "debug"));
}

TEST_F(NanoguiMainMenuTest, ReflowFitsTitledPanelsToTheMenuWidthAndTheirListToWhatIsLeft)
{
    auto* panel = new NanoguiScrollableWithTitle(menu);
    for (int i = 0; i < 10; ++i)
        (new nanogui::Label(panel->list()->sortedList(), "entry"))->setFixedHeight(30);
    panel->footer()->setFixedHeight(20);
    menu->setFixedHeight(200);
    menu->reflow();
    EXPECT_EQ(panel->fixedSize(), nanogui::Vector2i(320, 200));
    // The list gets 200 less 3 for the separator, 30 for the title, 0 for the header and 20 for
    // the footer, which is 147. Its rows are 312 wide, 8 less than the list.
    EXPECT_EQ(panel->list()->fixedHeight(), 200 - 3 - (30 + 0 + 20));
    EXPECT_TRUE(panel->list()->visible());
    EXPECT_EQ(panel->list()->fixedWidth(), 320);
    EXPECT_EQ(panel->list()->sortedList()->children()[0]->fixedWidth(), 312);
    EXPECT_TRUE(panel->relayout());

    // No room left for the list: only the title, header and footer show.
    menu->setFixedHeight(50);
    // 50 less those same 53 pixels leaves nothing, so the list is hidden.
    menu->reflow();
    EXPECT_FALSE(panel->list()->visible());
    EXPECT_EQ(panel->fixedHeight(), 50);
}

TEST_F(NanoguiMainMenuTest, TitledPanelPrefersItsPartsHeightsAndDrawsItsSeparator)
{
    auto* panel = new NanoguiScrollableWithTitle(screen.get());
    panel->setPosition({100, 100});
    auto* entry = new nanogui::Label(panel->list()->sortedList(), "entry");
    entry->setFixedSize({150, 200});
    // 30 for the title, the 200-pixel entry, and 3 for the separator.
    EXPECT_EQ(panel->preferredSize(screen->nvgContext()).y(), 30 + 200 + 3);

    panel->setFixedSize({200, 300});
    layout();
    Shot frame = shot();
    // A white line 31 pixels below the top, from 10 % to 90 % of the width.
    EXPECT_GT(frame.at(200, 130)[0] + frame.at(200, 131)[0], 200);
    EXPECT_LT(frame.at(115, 131)[0], 10);
    EXPECT_LT(frame.at(285, 131)[0], 10);
}

class NanoguiSideMenuTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        side = new NanoguiSideMenu(screen.get());
        // The anchor is set before the main menu exists. Setting the size last lets the strip and
        // the menu be placed from the side menu's full size.
        side->setFixedSize({320, kHeight - 136});
        side->cornerAnchor()->setCorners({0, 1});
        main = new NanoguiMainMenu(side);
        side->setMainMenu(main);
        side->setSize(side->fixedSize());
    }

    NanoguiSideMenu* side = nullptr;
    NanoguiMainMenu* main = nullptr;
};

TEST_F(NanoguiSideMenuTest, HangsFromItsAnchorInEveryCorner)
{
    // The strip is 32 narrower than the side menu, and the main menu is 42 shorter.
    EXPECT_EQ(side->strip()->size(), nanogui::Vector2i(288, 32));
    EXPECT_EQ(main->fixedSize(), nanogui::Vector2i(320, kHeight - 136 - 42));
    struct Case {
        uint8_t corner;
        nanogui::Vector2i side;
        nanogui::Vector2i strip;
        nanogui::Vector2i main;
    };
    const int h = kHeight - 136;
    // At the top, the main menu sits 42 below the side menu's top. At the bottom, it starts at 0
    // and the strip drops to h - 32. On the left the strip moves 32 right. On the right it stays
    // at x = 0.
    const Case cases[] = {
        {NanoguiCornerAnchor::TopRight, {kWidth - 32 + 32 - 320, 0}, {0, 0}, {0, 42}},
        {NanoguiCornerAnchor::TopLeft, {0, 0}, {32, 0}, {0, 42}},
        {NanoguiCornerAnchor::BottomLeft, {0, kHeight - h}, {32, h - 32}, {0, 0}},
        {NanoguiCornerAnchor::BottomRight, {kWidth - 320, kHeight - h}, {0, h - 32}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "corner " << int(c.corner));
        side->cornerAnchor()->setCorner(c.corner);
        side->cornerAnchor()->updatePosition();
        EXPECT_EQ(side->position(), c.side);
        EXPECT_EQ(side->strip()->position(), c.strip);
        EXPECT_EQ(main->position(), c.main);
    }
}

TEST_F(NanoguiSideMenuTest, TheAnchorOpensAndClosesItAndItTakesEveryClick)
{
    side->cornerAnchor()->setCorner(NanoguiCornerAnchor::TopRight);
    side->cornerAnchor()->updatePosition();
    side->setVisible(false);
    clickAt(kWidth - 10, 10);
    EXPECT_TRUE(side->visible());
    frame();
    EXPECT_TRUE(log.contains("Draw after reflow: 320x464 320x464", "debug"));
    // A click inside the open side menu is not passed to what lies beneath.
    clickAt(kWidth - 200, 200);
    EXPECT_TRUE(below.seen.empty());
    // Shift+click moves it to the top-left corner with its menu.
    clickAt(kWidth - 10, 10, GLFW_MOUSE_BUTTON_LEFT, true);
    EXPECT_EQ(side->position(), nanogui::Vector2i(0, 0));
    clickAt(10, 10);
    EXPECT_FALSE(side->visible());
}

} // namespace
} // namespace WidgetTests
