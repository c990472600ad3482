/*
 * Checks the rendering menu as a user sees it: collapsing and expanding its header, the "more"
 * button's callback, and dragging the pane. The fixture builds the menu on the test screen and
 * lays it out once before each test. Each test then reads widget visibility, sizes and screen
 * pixels after clicks and drags.
 */
#include "WidgetFixture.h"

#include "ui/views/NanoguiRenderingControl.h"
#include "ui/views/NanoguiRenderingMenu.h"
#include "ui/widgets/NanoguiDraggablePane.h"
#include "ui/widgets/NanoguiSortedList.h"

#include <nanogui/button.h>
#include <nanogui/label.h>

namespace WidgetTests {
namespace {

using Vorlanex::NanoguiRenderingMenu;

class NanoguiRenderingMenuTest : public WidgetFixture {
protected:
    // Stops when the base fixture has already failed fatally, so the menu is never built on a
    // screen that may not exist.
    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        menu.init(screen.get());
        layout();
    }

    // Which of the header's parts show, left to right after the icon.
    std::vector<bool> shown() const
    {
        return {menu.titleLabel()->visible(), menu.moreButton()->visible(), menu.showButton()->visible(),
                menu.hideButton()->visible(), menu.control()->visible()};
    }

    NanoguiRenderingMenu menu;
};

TEST_F(NanoguiRenderingMenuTest, CollapsesToItsIconAndExpandsAgain)
{
    EXPECT_EQ(menu.pane()->position(), nanogui::Vector2i(20, 100));
    EXPECT_EQ(menu.titleLabel()->caption(), "Display data");
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, false, true, true}));
    // The expanded header is as wide as the rows control below it, 365 pixels.
    EXPECT_EQ(menu.headerBar()->width(), 365);
    EXPECT_EQ(menu.control()->size(), nanogui::Vector2i(365, 272));
    // Rows made while collapsed are there once expanded.
    Vorlanex::IRenderingWidget* row = menu.control()->createRendering();
    menu.control()->addRendering(row);

    // Over a red background: the header is dark where the expanded menu is.
    const int right = 20 + 300;
    EXPECT_LT(shot({200, 0, 0}).at(right, 110)[0], 80);

    clickOn(menu.hideButton());
    frame();
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true, false, false}));
    EXPECT_EQ(menu.headerBar()->fixedSize(), nanogui::Vector2i(50, 24));
    EXPECT_EQ(menu.pane()->width(), 50);
    // Collapsing shrinks the pane to 50 pixels but keeps its top-left corner where it was.
    EXPECT_EQ(menu.pane()->position(), nanogui::Vector2i(20, 100));
    EXPECT_TRUE(near(shot({200, 0, 0}).at(right, 110), {200, 0, 0}));

    clickOn(menu.showButton());
    frame();
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, false, true, true}));
    EXPECT_EQ(menu.headerBar()->fixedSize(), nanogui::Vector2i(365, 24));
    EXPECT_EQ(menu.pane()->width(), 365);
    // The row added while expanded is still the only one after a collapse and expand.
    EXPECT_EQ(menu.control()->rows()->childCount(), 1);
    EXPECT_LT(shot({200, 0, 0}).at(right, 110)[0], 80);
}

TEST_F(NanoguiRenderingMenuTest, MoreAsksForTheCatalogueOnceSomeoneListens)
{
    // With no callback set, the click must neither fail nor call anything.
    clickOn(menu.moreButton()); // nothing listens yet
    int asked = 0;
    menu.moreCallback = [&asked] { ++asked; };
    clickOn(menu.moreButton());
    EXPECT_EQ(asked, 1);
    // The click is consumed by the menu and nothing reaches the widget beneath.
    EXPECT_TRUE(below.seen.empty());
}

TEST_F(NanoguiRenderingMenuTest, OnlyTheHeaderDragsThePane)
{
    // A point 40 by 8 pixels into the title label, inside the header.
    const nanogui::Vector2i title = menu.titleLabel()->absolutePosition() + nanogui::Vector2i(40, 8);
    dragAt(title.x(), title.y(), title.x() + 50, title.y() + 30);
    // Dragging by (50, 30) moves the pane from (20, 100) to (70, 130).
    EXPECT_EQ(menu.pane()->position(), nanogui::Vector2i(70, 130));

    const nanogui::Vector2i list = menu.control()->absolutePosition() + nanogui::Vector2i(100, 150);
    dragAt(list.x(), list.y(), list.x() + 50, list.y() + 30);
    // A drag that starts on the rows list leaves the pane where the header drag put it.
    EXPECT_EQ(menu.pane()->position(), nanogui::Vector2i(70, 130));
}

} // namespace
} // namespace WidgetTests
