#include "AssembledViewer.h"
#include "WidgetSearch.h"

#include "app/SelectionCallbacks.h"
#include "globe/IScene.h"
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
#include "ui/views/NanoguiPolygonDialog.h"
#include "ui/views/NanoguiRenderingControl.h"
#include "ui/views/NanoguiRenderingWidget.h"
#include "ui/views/NanoguiSourcesControl.h"
#include "ui/views/NanoguiTimeline.h"
#include "ui/widgets/NanoguiCheckbox.h"
#include "ui/widgets/NanoguiCornerAnchor.h"
#include "ui/widgets/NanoguiDraggablePane.h"
#include "ui/widgets/NanoguiMainMenu.h"
#include "ui/widgets/NanoguiScale.h"
#include "ui/widgets/NanoguiSideMenu.h"
#include "ui/widgets/NanoguiSortedList.h"
#include "engine/GranulesIndex.h"

#include <nanogui/button.h>
#include <sqlite3.h>

#include <map>
#include <utility>

namespace AppTests {
namespace {

using namespace Vorlanex;
constexpr int kWidth = kViewerWidth;
constexpr int kHeight = kViewerHeight;

class ViewerAssemblyTest : public AssembledViewer {};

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
    ASSERT_TRUE(pickAt(x, y));
    EXPECT_TRUE(menu.granuleDialog->visible());
    EXPECT_EQ(menu.granuleDialog->pickedId, shown);
    EXPECT_FALSE(globe().mouseEnabled);
    EXPECT_FALSE(globe().keysEnabled);
    // Beside the pointer as the window reports it: the test window lies off
    // the screen, so the display's pointer is above and left of it, and the
    // pane keeps to the top-left corner of the free area.
    EXPECT_EQ(menu.pane->position(), nanogui::Vector2i(0, 0));
    // Beside other pointers, within the 960 by 664 pixels that the side menu
    // and the timeline leave free.
    ASSERT_EQ(menu.pane->size(), nanogui::Vector2i(360, 185));
    const struct {
        double x, y;
        nanogui::Vector2i at;
    } pointers[] = {
        {660.4, 369.6, {480, 390}}, // below, centred
        {10, 10, {30, 30}},         // below and right, clear of the corner
        {950, 300, {570, 320}},     // by the side menu: on the pointer's left
        {660, 640, {480, 435}},     // by the timeline: above the pointer
    };
    for (const auto& pointer : pointers) {
        assembly->selectionCallbacks->placeMenu(pointer.x, pointer.y);
        EXPECT_EQ(menu.pane->position(), pointer.at) << pointer.x << ", " << pointer.y;
    }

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

TEST_F(ViewerAssemblyTest, TheCameraPanelMovesTheCameraAndShowsItsAltitudeScaleAndCursor)
{
    NanoguiCameraControl& panel = *tree().cameraPanel;
    CameraCallbacks& camera = *assembly->cameraCallbacks;
    IScene& scene = *globe().map->scene;

    const float home = scene.getDistance();
    const std::string homeAltitude = panel.altitudeLabel->caption();
    EXPECT_EQ(homeAltitude, CameraCallbacks::lengthText(static_cast<float>((home - 1.f) * 6371009.0), 10000.f));
    // Two earth radii from the centre: one radius up.
    scene.setDistance(2.f);
    camera.updateScale();
    EXPECT_EQ(panel.altitudeLabel->caption(), "6371.0km");
    const float resolution = globe().metersPerPixel();
    EXPECT_EQ(panel.scale->tooltip(),
              fmt::format("1 pixel represents {:.0f}m \n(at the center of the screen)", resolution));
    EXPECT_EQ(panel.scale->label()->caption(),
              CameraCallbacks::lengthText(resolution * static_cast<float>(panel.scale->width()), 5000.f));

    // Zooming in through the panel brings the camera down and the data follow.
    loopOnce(); // the frame reports the distance set above
    log.clear();
    nanogui::Button* zoomIn = buttonWithTooltip(panel, "Zoom in");
    nanogui::Button* reset = buttonWithTooltip(panel, "Reset zoom and location");
    ASSERT_NE(zoomIn, nullptr);
    ASSERT_NE(reset, nullptr);
    clickOn(*zoomIn);
    EXPECT_LT(scene.getDistance(), 2.f);
    EXPECT_NE(panel.altitudeLabel->caption(), "6371.0km");
    EXPECT_EQ(log.count("Update renderables after spatial change"), 1u);
    // A reset brings the data of the home view too.
    moveMouse(middleOf(*reset).x(), middleOf(*reset).y());
    loopOnce();
    log.clear();
    clickOn(*reset);
    EXPECT_FLOAT_EQ(scene.getDistance(), home);
    EXPECT_EQ(panel.altitudeLabel->caption(), homeAltitude);
    EXPECT_EQ(log.count("Update renderables after spatial change"), 1u);

    // The position under the cursor, or none off the globe.
    moveMouse(kWidth / 2, kHeight / 2);
    ASSERT_TRUE(loopUntil([&] { return panel.locationLabel->caption().find("\u00b0, ") != std::string::npos; }));
    moveMouse(5, kHeight / 2 + 50);
    ASSERT_TRUE(loopUntil([&] { return panel.locationLabel->caption() == "Lost in space"; }));
}

// The user's polygons as the local index holds them: data identifier and coverage.
std::map<std::string, std::pair<uint64_t, uint64_t>> userShapes(Engine& engine)
{
    std::map<std::string, std::pair<uint64_t, uint64_t>> shapes;
    engine.localIndex.index.visit([&](const GranulesIndex::Entry& entry) {
        shapes[entry.granule->dataId] = {entry.start, entry.stop};
        return true;
    });
    return shapes;
}

TEST_F(ViewerAssemblyTest, APolygonDrawnOnTheGlobeIsPickedEditedAndDeletedThroughItsDialog)
{
    const uint64_t t = kMarch7Noon + 3600;
    engine().timeline.model.setDatetime(t, false);
    NanoguiContextualMenu& menu = tree().contextualMenu;
    MapMain& map = *globe().map;

    // Drawn with middle clicks in the ocean, finished with Shift+Enter.
    for (const auto& [x, y] : {std::pair{600, 330}, std::pair{720, 330}, std::pair{720, 430}, std::pair{600, 430}})
        click(x, y, GLFW_MOUSE_BUTTON_MIDDLE);
    tapKey("Return", true);
    ASSERT_TRUE(loopUntil([&] { return menu.pane->visible(); })) << "the finished polygon is picked";
    EXPECT_TRUE(menu.polygonDialog->visible());
    EXPECT_EQ(menu.polygonDialog->pickedId, RenderableId(true, 1, 1, 1, 1, 0));
    EXPECT_FALSE(globe().mouseEnabled);
    // A granule of the user polygons for the half-day either side of the timeline.
    const auto shapes = userShapes(engine());
    ASSERT_EQ(shapes.count("usershape_1/1/1:0"), 1u);
    EXPECT_EQ(shapes.at("usershape_1/1/1:0"), std::make_pair(t * 1000 - 43200000, t * 1000 + 43200000));

    // Edit: the globe takes the input for the handles; a pick meanwhile only
    // gives it back, and the menu stays.
    clickOn(*menu.polygonDialog->editButton);
    EXPECT_TRUE(tree().shapeEdition);
    EXPECT_TRUE(globe().mouseEnabled);
    EXPECT_TRUE(globe().keysEnabled);
    EXPECT_NE(map.editedPolygon, nullptr);
    assembly->selectionCallbacks->onGranulePicked(menu.polygonDialog->pickedId, false);
    EXPECT_TRUE(menu.pane->visible());
    // Closing the menu ends the edition and drops the selection.
    clickOn(*menu.closeButton);
    EXPECT_FALSE(tree().shapeEdition);
    EXPECT_EQ(map.editedPolygon, nullptr);
    EXPECT_FALSE(menu.pane->visible());
    EXPECT_EQ(map.selectionManager->selected, nullptr);
    EXPECT_TRUE(globe().mouseEnabled);

    // Picked again, then Delete: the shape leaves the globe and the index.
    moveMouse(660, 380);
    ASSERT_TRUE(loopUntil([&] { return !map.selectionManager->busy && map.selectionManager->hovered != nullptr; }));
    click(660, 380);
    ASSERT_TRUE(loopUntil([&] { return menu.pane->visible() && menu.polygonDialog->visible(); }));
    tapKey("Delete");
    ASSERT_TRUE(loopUntil([&] { return !menu.pane->visible(); }));
    EXPECT_TRUE(userShapes(engine()).empty());
    EXPECT_TRUE(log.contains("Shall we remove the user shape? usershape_1/1/1:0", "debug"));
    EXPECT_TRUE(globe().mouseEnabled);
}

TEST_F(ViewerAssemblyTest, SavingWithTheProcessingServerDownSaysSoUnderTheButtonsOffTheFrameLoop)
{
    // A port where nothing listens.
    engine().settings.processorEnabled = true;
    engine().settings.processorAddress = "127.0.0.1";
    engine().settings.processorPort = 1;
    NanoguiExtractionDialog& dialog = *tree().extractionDialog;
    assembly->selectionCallbacks->onExtractPolygonData();
    ASSERT_TRUE(dialog.visible());
    EXPECT_FALSE(tree().granuleShowcase->visible());

    clickOn(*dialog.objectButton);
    ASSERT_TRUE(loopUntil([&] { return dialog.statusLabel->caption() == "Remote processing server is not available"; }));
    EXPECT_GT(dialog.statusLabel->color().r(), dialog.statusLabel->color().g()) << "in red";
    EXPECT_EQ(log.count("Remote processing server is not available"), 1u);
}

// A state file may ask anything of a panel: the timeline 2^31 pixels wide and
// high, as far off: it is given the window's size at most, and lies inside it.
TEST_F(ViewerAssemblyTest, ALayoutRowBeyondAnyScreenKeepsThePanelWithinTheWindow)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(engine().settings.state.c_str(), &db), SQLITE_OK);
    const int inserted = sqlite3_exec(db,
                                      "INSERT OR REPLACE INTO layout VALUES('USER', 'Timeline', '2147483647px', "
                                      "'2147483647px', '2147483647px', '2147483647px', 1, 1);",
                                      nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(inserted, SQLITE_OK);

    ASSERT_TRUE(application.loadState());
    loopOnce();
    NanoguiTimeline& timeline = *tree().timeline;
    EXPECT_LE(timeline.width(), kWidth);
    EXPECT_LE(timeline.height(), kHeight);
    EXPECT_EQ(timeline.position(), nanogui::Vector2i(kWidth - timeline.width(), kHeight - timeline.height()));
    // And back where the user puts it.
    engine().state.blueprints.at("Timeline")->setGeometry("0%", "-0%", "100%", "136px");
    loopOnce();
    EXPECT_EQ(timeline.position(), nanogui::Vector2i(0, kHeight - 136));
    EXPECT_EQ(timeline.fixedSize(), nanogui::Vector2i(kWidth, 136));
}

TEST(CameraTextsTest, LengthsInMetresBelowTheLimitAndInKilometresFromIt)
{
    struct Case {
        float metres;
        float limit;
        const char* text;
    };
    const Case cases[] = {
        {650.f, 5000.f, "650m"},      {4999.6f, 5000.f, "5000m"}, {6500.f, 5000.f, "6.5km"},
        {637.2f, 10000.f, "637m"},    {9999.f, 10000.f, "9999m"}, {6371009.f, 10000.f, "6371.0km"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CameraCallbacks::lengthText(c.metres, c.limit), c.text) << c.metres;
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
