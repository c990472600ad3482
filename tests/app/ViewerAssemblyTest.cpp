#include "AssembledViewer.h"

#include "app/SelectionCallbacks.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/SelectionManager.h"
#include "runtime/State.h"
#include "ui/IBlueprint.h"
#include "ui/views/NanoguiAdvancedRenderingControl.h"
#include "ui/views/NanoguiCameraControl.h"
#include "ui/views/NanoguiCollectionsControl.h"
#include "ui/views/NanoguiExtractionDialog.h"
#include "ui/views/NanoguiGranuleDialog.h"
#include "ui/views/NanoguiGranuleShowcase.h"
#include "ui/views/NanoguiRenderingControl.h"
#include "ui/views/NanoguiRenderingWidget.h"
#include "ui/views/NanoguiSourcesControl.h"
#include "ui/views/NanoguiTimeline.h"
#include "ui/widgets/NanoguiCheckbox.h"
#include "ui/widgets/NanoguiCornerAnchor.h"
#include "ui/widgets/NanoguiDraggablePane.h"
#include "ui/widgets/NanoguiMainMenu.h"
#include "ui/widgets/NanoguiSideMenu.h"
#include "ui/widgets/NanoguiSortedList.h"

#include <nanogui/button.h>

#include <cmath>

namespace AppTests {
namespace {

using namespace Vorlanex;
constexpr int kWidth = kViewerWidth;
constexpr int kHeight = kViewerHeight;

// The middle of a widget, in window pixels.
nanogui::Vector2i middleOf(const nanogui::Widget& widget)
{
    return widget.absolutePosition() + widget.size() / 2;
}

class ViewerAssemblyTest : public AssembledViewer {
protected:
    void clickOn(const nanogui::Widget& widget)
    {
        const nanogui::Vector2i at = middleOf(widget);
        click(at.x(), at.y());
        loopOnce();
    }

    NanoguiRenderingWidget* rowOf(const VariableId& id)
    {
        auto found = engine().renderingControl.widgets().find(id);
        return found == engine().renderingControl.widgets().end()
                   ? nullptr
                   : dynamic_cast<NanoguiRenderingWidget*>(found->second);
    }
};

TEST_F(ViewerAssemblyTest, StartsWithTheSideMenuOpenOnTheCatalogueOfTheUserCollections)
{
    UserInterfaceTree& views = tree();
    // Top right, as tall as the timeline leaves it.
    EXPECT_TRUE(views.sideMenu->visible());
    EXPECT_EQ(views.sideMenu->position(), nanogui::Vector2i(kWidth - 320, 0));
    EXPECT_EQ(views.sideMenu->size(), nanogui::Vector2i(320, kHeight - 136));
    EXPECT_EQ(views.cornerAnchor->position(), nanogui::Vector2i(kWidth - 32, 0));
    EXPECT_TRUE(views.cataloguePanel->visible());
    EXPECT_TRUE(views.catalogueButton->pushed());
    for (const VariableId& id : {VariableId{1, 1, 0}, VariableId{1, 2, 0}}) {
        SCOPED_TRACE(fmt::format("{}", id));
        ASSERT_NE(views.cataloguePanel->row(id), nullptr);
        EXPECT_TRUE(views.cataloguePanel->row(id)->checked());
        EXPECT_NE(rowOf(id), nullptr) << "listed in the rendering menu";
    }
    EXPECT_NE(views.cataloguePanel->row(kSst), nullptr) << "the demo source's variables too";

    // Only what the user opens is hidden.
    EXPECT_FALSE(views.palette->visible());
    EXPECT_FALSE(views.contextualMenu.pane->visible());
    EXPECT_FALSE(views.helpWindow->visible());
    EXPECT_FALSE(views.granuleShowcase->visible());
    EXPECT_FALSE(views.extractionDialog->visible());
    EXPECT_TRUE(views.renderingMenu.pane()->visible());

    // The default components where their blueprints put them.
    for (const char* name : {"Advanced rendering", "Timeline", "Camera"})
        EXPECT_EQ(engine().state.blueprints.count(name), 1u) << name;
    EXPECT_EQ(views.timeline->position(), nanogui::Vector2i(0, kHeight - 136));
    EXPECT_EQ(views.timeline->fixedSize(), nanogui::Vector2i(kWidth, 136));
    EXPECT_EQ(views.cameraPanel->position(), nanogui::Vector2i(384, 10));
    // The camera panel shows the start view before the camera first moves.
    EXPECT_EQ(views.cameraPanel->altitudeLabel->caption().back(), 'm');
    EXPECT_NE(views.cameraPanel->altitudeLabel->caption(), "00000m");
}

TEST_F(ViewerAssemblyTest, CatalogueButtonAndMoreKeepThePanelAndTheButtonInStep)
{
    UserInterfaceTree& views = tree();
    clickOn(*views.catalogueButton);
    EXPECT_FALSE(views.cataloguePanel->visible());
    EXPECT_FALSE(views.catalogueButton->pushed());
    EXPECT_TRUE(views.sideMenu->visible());

    clickOn(*views.renderingMenu.moreButton());
    EXPECT_TRUE(views.cataloguePanel->visible());
    EXPECT_TRUE(views.catalogueButton->pushed());
    // More never hides it again.
    clickOn(*views.renderingMenu.moreButton());
    EXPECT_TRUE(views.cataloguePanel->visible());
    EXPECT_TRUE(views.catalogueButton->pushed());

    // The anchor's icon closes the side menu; More opens it on the catalogue.
    clickOn(*views.cornerAnchor);
    EXPECT_FALSE(views.sideMenu->visible());
    clickOn(*views.renderingMenu.moreButton());
    EXPECT_TRUE(views.sideMenu->visible());
}

TEST_F(ViewerAssemblyTest, HelpOpensInTheMiddleAndClosesByHelpTheCrossOrEscape)
{
    UserInterfaceTree& views = tree();
    nanogui::Widget& help = *views.helpWindow;
    clickOn(*views.helpButton);
    ASSERT_TRUE(help.visible());
    EXPECT_EQ(help.position(), nanogui::Vector2i((kWidth - help.width()) / 2, (kHeight - help.height()) / 2));
    EXPECT_TRUE(help.focused());
    clickOn(*views.helpButton);
    EXPECT_FALSE(help.visible());

    clickOn(*views.helpButton);
    clickOn(*views.helpMenu.closeButton);
    EXPECT_FALSE(help.visible());

    clickOn(*views.helpButton);
    tapKey("Escape");
    loopOnce();
    EXPECT_FALSE(help.visible());
}

TEST_F(ViewerAssemblyTest, SideMenuFollowsTheWindowAndTheTimelineHeight)
{
    UserInterfaceTree& views = tree();
    ASSERT_TRUE(resizeTo(1000, 700));
    EXPECT_EQ(views.sideMenu->position(), nanogui::Vector2i(1000 - 320, 0));
    EXPECT_EQ(views.sideMenu->size(), nanogui::Vector2i(320, 700 - 136));
    EXPECT_EQ(views.timeline->position(), nanogui::Vector2i(0, 700 - 136));

    // Folding the calendars gives the side menu the height they leave.
    clickOn(*views.timeline->calendarButton());
    ASSERT_FALSE(views.timeline->calendarShown());
    EXPECT_EQ(views.sideMenu->size(), nanogui::Vector2i(320, 700 - 50));
    EXPECT_TRUE(log.contains("Menu should be resized: 700 - 50", "debug"));
    // Another window size keeps the folded timeline's height.
    ASSERT_TRUE(resizeTo(900, 650));
    EXPECT_EQ(views.sideMenu->size(), nanogui::Vector2i(320, 650 - 50));
}

TEST_F(ViewerAssemblyTest, ATickedVariableIsDrawnAndListedWithItsGranuleCount)
{
    engine().timeline.model.setDatetime(kMarch7Noon, false);
    NanoguiCheckbox* row = tree().cataloguePanel->row(kSst);
    ASSERT_NE(row, nullptr);
    const UITestSupport::FramePixels before = capture();
    clickOn(*row);
    EXPECT_TRUE(row->checked());
    ASSERT_TRUE(loopUntil([&] { return rowOf(kSst) != nullptr && engine().renderedGranules.count(kSst.collection); }));
    ASSERT_TRUE(loopUntil([&] { return rowOf(kSst)->granulesLabel()->caption() == "# 1"; }));
    // Drawn over the ocean in the middle of the globe.
    ASSERT_TRUE(loopUntil([&] { return capture().at(kWidth / 2, kHeight / 2 - 60) != before.at(kWidth / 2, kHeight / 2 - 60); }));

    // Unticked: the row goes.
    clickOn(*row);
    EXPECT_FALSE(row->checked());
    EXPECT_EQ(rowOf(kSst), nullptr);
}

TEST_F(ViewerAssemblyTest, APickedGranuleOpensItsDialogBesideTheCursorAndHoldsTheGlobe)
{
    engine().timeline.model.setDatetime(kMarch7Noon, false);
    RenderableId shown;
    ASSERT_TRUE(showOnGlobe(kSst, shown));
    UserInterfaceTree& views = tree();
    NanoguiContextualMenu& menu = views.contextualMenu;

    // Ocean in the Gulf of Guinea, clear of every panel.
    const int x = kWidth / 2 + 20;
    const int y = kHeight / 2 - 30;
    moveMouse(x, y);
    ASSERT_TRUE(loopUntil([&] { return !globe().map->selectionManager->busy && globe().map->selectionManager->hovered; }));
    click(x, y);
    ASSERT_TRUE(loopUntil([&] { return menu.pane->visible(); }));
    EXPECT_TRUE(menu.granuleDialog->visible());
    EXPECT_EQ(menu.granuleDialog->pickedId, shown);
    EXPECT_FALSE(globe().mouseEnabled);
    EXPECT_FALSE(globe().keysEnabled);
    // Beside the pointer as the window reports it (the test window lies off
    // the screen, where the display's real pointer never is).
    double cursorX = 0.;
    double cursorY = 0.;
    glfwGetCursorPos(handle(), &cursorX, &cursorY);
    int px = 0;
    int py = 0;
    SelectionCallbacks::placeBeside(static_cast<int>(std::lround(cursorX)), static_cast<int>(std::lround(cursorY)),
                                    menu.pane->width(), menu.pane->height(), kWidth, kHeight, px, py);
    EXPECT_EQ(menu.pane->position(), nanogui::Vector2i(px, py));

    // Info: the showcase opens in the side menu, the extraction dialog goes.
    views.extractionDialog->setVisible(true);
    menu.granuleDialog->infoCallback(shown);
    EXPECT_TRUE(views.granuleShowcase->visible());
    EXPECT_FALSE(views.extractionDialog->visible());
    EXPECT_TRUE(views.sideMenu->visible());

    // Centring: the middle of the granule's day.
    menu.granuleDialog->centerTimelineCallback(shown);
    const uint64_t t = engine().timeline.model.current();
    EXPECT_EQ(t % 86400, 43200u) << "the demo's daily granule is centred on its noon";

    // Closing drops the selection and gives the globe its input back.
    clickOn(*menu.closeButton);
    EXPECT_FALSE(menu.pane->visible());
    EXPECT_FALSE(views.granuleShowcase->visible());
    EXPECT_EQ(globe().map->selectionManager->selected, nullptr);
    EXPECT_TRUE(globe().mouseEnabled);
    EXPECT_TRUE(globe().keysEnabled);
}

TEST(SelectionPlacementTest, ThePaneGoesBesideTheCursorOnTheSideWithRoom)
{
    struct Case {
        int cx, cy, m, n, w, h;
        int x, y;
    };
    const Case cases[] = {
        {10, 10, 200, 150, 1000, 800, 30, 30},      // top left: below and right of the cursor
        {990, 790, 200, 150, 1000, 800, 770, 620},  // bottom right: above and left
        {500, 300, 200, 150, 1000, 800, 400, 320},  // centred under the cursor
        {100, 10, 300, 150, 320, 800, 10, 30},      // no room either side: centred in the parent
        {10, 700, 200, 750, 1000, 800, 30, 25},     // no room above or below: centred
    };
    for (const Case& c : cases) {
        int x = 0;
        int y = 0;
        SelectionCallbacks::placeBeside(c.cx, c.cy, c.m, c.n, c.w, c.h, x, y);
        EXPECT_EQ(x, c.x) << c.cx << "," << c.cy;
        EXPECT_EQ(y, c.y) << c.cx << "," << c.cy;
    }
}

} // namespace
} // namespace AppTests
