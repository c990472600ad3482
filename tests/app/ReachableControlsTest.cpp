// The assembled viewer as a new user meets it at the window sizes users have:
// every control of the default panels takes a real click, with the side menu
// on either side; the floating windows (the picked object's, help, settings)
// open above everything and clear of the side menu and the timeline, and the
// one on top hides the one under it; every panel of the side menu has its
// title, and the sources panel opens, adds a typed URI and leaves the keyboard
// with its entry.
#include "AssembledViewer.h"
#include "WidgetSearch.h"

#include "engine/FakeConnectors.h"

#include "app/FreeArea.h"
#include "globe/GlobeManipulator.h"
#include "globe/GlobeScene.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/SelectionManager.h"
#include "ui/IBlueprint.h"
#include "ui/NanoguiLayoutSettings.h"
#include "ui/views/NanoguiAdvancedRenderingControl.h"
#include "ui/views/NanoguiCameraControl.h"
#include "ui/views/NanoguiCollectionsControl.h"
#include "ui/views/NanoguiExtractionDialog.h"
#include "ui/views/NanoguiGranuleShowcase.h"
#include "ui/views/NanoguiMonthsList.h"
#include "ui/views/NanoguiRenderingMenu.h"
#include "ui/views/NanoguiRenderingWidget.h"
#include "ui/views/NanoguiSourceWidget.h"
#include "ui/views/NanoguiSourcesControl.h"
#include "ui/views/NanoguiTimeline.h"
#include "ui/widgets/NanoguiCheckbox.h"
#include "ui/widgets/NanoguiCornerAnchor.h"
#include "ui/widgets/NanoguiDraggablePane.h"
#include "ui/widgets/NanoguiFlatButton.h"
#include "ui/widgets/NanoguiHColorbar.h"
#include "ui/widgets/NanoguiList.h"
#include "ui/widgets/NanoguiMainMenu.h"
#include "ui/widgets/NanoguiNumberBox.h"
#include "ui/widgets/NanoguiScale.h"
#include "ui/widgets/NanoguiSideMenu.h"
#include "ui/widgets/NanoguiSortedList.h"
#include "ui/widgets/NanoguiTextBox.h"

#include <nanogui/button.h>
#include <nanogui/label.h>
#include <nanogui/textbox.h>
#include <nanogui/window.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace AppTests {
namespace {

using namespace Vorlanex;

struct WindowSize {
    int width;
    int height;
};

bool overlap(const nanogui::Widget& a, const nanogui::Widget& b)
{
    const nanogui::Vector2i a0 = a.absolutePosition();
    const nanogui::Vector2i b0 = b.absolutePosition();
    const nanogui::Vector2i a1 = a0 + a.size();
    const nanogui::Vector2i b1 = b0 + b.size();
    return a0.x() < b1.x() && b0.x() < a1.x() && a0.y() < b1.y() && b0.y() < a1.y();
}

using Panels = std::vector<std::pair<const char*, const nanogui::Widget*>>;

class ReachableControlsTest : public AssembledViewer {
protected:

    GlobeScene& scene() { return dynamic_cast<GlobeScene&>(*globe().map->scene); }

    // Longitude and latitude under a window pixel, in degrees.
    glm::vec2 lonLatAt(int x, int y)
    {
        glm::vec3 point;
        EXPECT_TRUE(scene().screenToGlobe(globe().map->viewport, {x, y}, point)) << x << ", " << y;
        return scene().globeToLonLat(point);
    }

    // The palette of the demo's sea temperature, opened from its row in "Display data".
    void openPalette()
    {
        engine().timeline.model.setDatetime(kMarch7Noon, false);
        RenderableId shown;
        ASSERT_TRUE(showOnGlobe(kSst, shown));
        ASSERT_TRUE(loopUntil([&] { return rowOf(kSst) != nullptr; }));
        clickOn(*rowOf(kSst)->settingsButton());
        ASSERT_TRUE(tree().palette->visible());
        loopOnce();
    }

    Panels defaultPanels()
    {
        UserInterfaceTree& views = tree();
        return {{"palette", views.palette},
                {"Display data", views.renderingMenu.pane()},
                {"camera bar", views.cameraPanel},
                {"side menu", views.sideMenu},
                {"timeline", views.timeline}};
    }

    static void expectApart(const Panels& panels)
    {
        for (size_t a = 0; a < panels.size(); ++a)
            for (size_t b = a + 1; b < panels.size(); ++b)
                EXPECT_FALSE(overlap(*panels[a].second, *panels[b].second))
                    << panels[a].first << " / " << panels[b].first;
    }

    // Within what the side menu, while shown, and the timeline leave free.
    bool inFreeArea(const nanogui::Widget& window)
    {
        const FreeArea area = FreeArea::of(tree(), false);
        const nanogui::Vector2i from = window.absolutePosition();
        const nanogui::Vector2i to = from + window.size();
        return from.x() >= area.left && from.y() >= area.top && to.x() <= area.right && to.y() <= area.bottom;
    }

    // Where the upper window covers the text, the frame stays the same when
    // the text goes: the window hides it, nothing of it shows through.
    void expectHides(const nanogui::Widget& upper, nanogui::Label& text)
    {
        const nanogui::Vector2i from = upper.absolutePosition().cwiseMax(text.absolutePosition());
        const nanogui::Vector2i to =
            (upper.absolutePosition() + upper.size()).cwiseMin(text.absolutePosition() + text.size());
        ASSERT_TRUE(from.x() < to.x() && from.y() < to.y()) << text.caption() << " lies under the window";
        loopOnce();
        const UITestSupport::FramePixels with = capture();
        const nanogui::Color color = text.color();
        text.setColor(nanogui::Color(0, 0, 0, 0));
        const UITestSupport::FramePixels without = capture();
        text.setColor(color);
        int shown = 0;
        for (int y = from.y(); y < to.y(); ++y)
            for (int x = from.x(); x < to.x(); ++x)
                shown += with.at(x, y) != without.at(x, y) ? 1 : 0;
        EXPECT_EQ(shown, 0) << "pixels of " << text.caption() << " seen through the window";
    }
};

class DefaultLayoutTest : public ReachableControlsTest, public ::testing::WithParamInterface<WindowSize> {};

TEST_P(DefaultLayoutTest, EveryControlOfTheDefaultPanelsTakesARealClick)
{
    const auto [width, height] = GetParam();
    ASSERT_TRUE(resizeTo(width, height));
    UserInterfaceTree& views = tree();
    NanoguiAdvancedRenderingControl& palette = *views.palette;
    NanoguiCameraControl& camera = *views.cameraPanel;

    // The palette, from a row's settings button, and its log box.
    openPalette();
    expectApart(defaultPanels());
    // A shortened palette keeps its range column above its buttons.
    const auto bottomOf = [](const nanogui::Widget& widget) { return widget.absolutePosition().y() + widget.height(); };
    EXPECT_LE(bottomOf(*palette.minBox()), palette.logCheckbox()->absolutePosition().y());
    EXPECT_LE(bottomOf(*palette.colorbar()), palette.logCheckbox()->absolutePosition().y());
    EXPECT_LE(bottomOf(*palette.nearestButton()), bottomOf(palette));
    RenderingCfg* cfg = engine().renderingControl.advanced.target();
    ASSERT_NE(cfg, nullptr);
    ASSERT_GT(cfg->min, 0.f) << "the demo's range suits a logarithmic scale";
    EXPECT_FALSE(cfg->logScale);
    clickOn(*palette.logCheckbox());
    EXPECT_TRUE(palette.logCheckbox()->checked());
    EXPECT_TRUE(cfg->logScale);

    // Each button of the camera bar.
    const float home = scene().getDistance();
    clickOn(*buttonWithTooltip(camera, "Zoom in"));
    const float nearer = scene().getDistance();
    EXPECT_LT(nearer, home);
    clickOn(*buttonWithTooltip(camera, "Zoom out"));
    EXPECT_GT(scene().getDistance(), nearer);
    clickOn(*buttonWithTooltip(camera, "Reset zoom and location"));
    EXPECT_FLOAT_EQ(scene().getDistance(), home);
    nanogui::Button* lock = buttonWithTooltip(camera, "Prevent rotation on the Z axis");
    GlobeManipulator* trackball = scene().manipulators[0].get();
    clickOn(*lock);
    EXPECT_FALSE(lock->pushed());
    EXPECT_EQ(scene().activeManipulator, trackball);
    // Rolled by two drags in different directions, then north up again.
    drag(width / 2 - 100, height / 2 - 20, width / 2 + 40, height / 2 + 90);
    loopOnce();
    drag(width / 2 + 40, height / 2 - 60, width / 2 - 80, height / 2 + 40);
    loopOnce();
    // Straight above the view's centre: the same meridian once north is up.
    const int cx = width / 2;
    const int cy = height / 2;
    ASSERT_GT(std::abs(lonLatAt(cx, cy - 60).x - lonLatAt(cx, cy).x), 0.3f) << "rolled";
    clickOn(*buttonWithTooltip(camera, "Align vertical axis with the poles"));
    EXPECT_NEAR(lonLatAt(cx, cy - 60).x, lonLatAt(cx, cy).x, 0.05f);
    EXPECT_GT(lonLatAt(cx, cy - 60).y, lonLatAt(cx, cy).y);
    clickOn(*lock);
    EXPECT_TRUE(lock->pushed());
    EXPECT_NE(scene().activeManipulator, trackball);

    // The side menu's buttons beside the camera bar.
    clickOn(*views.catalogueButton);
    EXPECT_FALSE(views.cataloguePanel->visible());
    clickOn(*views.catalogueButton);
    EXPECT_TRUE(views.cataloguePanel->visible());
    clickOn(*views.helpButton);
    EXPECT_TRUE(views.helpWindow->visible());
    clickOn(*views.helpButton);
    EXPECT_FALSE(views.helpWindow->visible());

    // Every month's caption fits its button: whole names or three letters.
    NanoguiMonthsList& months = *views.timeline->monthsList();
    loopOnce();
    const bool shortened = months.button(9)->caption() == "Sep";
    EXPECT_EQ(shortened, width < 1000) << months.button(9)->caption();
    if (!shortened) {
        EXPECT_EQ(months.button(9)->caption(), "September");
    }
}

TEST_P(DefaultLayoutTest, TheSideMenuMovedEitherWayLeavesEveryPanelClear)
{
    const auto [width, height] = GetParam();
    ASSERT_TRUE(resizeTo(width, height));
    openPalette();
    UserInterfaceTree& views = tree();
    RenderingCfg* cfg = engine().renderingControl.advanced.target();
    ASSERT_NE(cfg, nullptr);
    const nanogui::Vector2i paneAt = views.renderingMenu.pane()->position();

    // Shift+click on the menu's icon: to the top-left corner, then back.
    const struct {
        const char* corner;
        int x;
    } moves[] = {{"top-left", 0}, {"top-right", width - 320}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.corner);
        const nanogui::Vector2i icon = middleOf(*views.cornerAnchor);
        moveMouse(icon.x(), icon.y());
        loopOnce();
        glfwSetTime(glfwGetTime() + 1.0);
        click(icon.x(), icon.y(), GLFW_MOUSE_BUTTON_LEFT, true);
        loopOnce();
        ASSERT_EQ(views.sideMenu->position().x(), move.x);
        EXPECT_TRUE(views.sideMenu->visible());
        expectApart(defaultPanels());
        // The palette's controls take their clicks at once, not after the next resize.
        const bool logScale = cfg->logScale;
        clickOn(*views.palette->logCheckbox());
        EXPECT_NE(cfg->logScale, logScale);
    }
    EXPECT_EQ(views.renderingMenu.pane()->position(), paneAt);
}

TEST_P(DefaultLayoutTest, FloatingWindowsOpenInTheFreeAreaAndTheOneOnTopHidesTheOneUnder)
{
    const auto [width, height] = GetParam();
    ASSERT_TRUE(resizeTo(width, height));
    engine().timeline.model.setDatetime(kMarch7Noon, false);
    RenderableId shown;
    ASSERT_TRUE(showOnGlobe(kSst, shown));
    UserInterfaceTree& views = tree();
    NanoguiContextualMenu& picked = views.contextualMenu;
    nanogui::Widget& help = *views.helpWindow;
    nanogui::Window& settings = *ui.settings.window();

    // The picked object's window, the help window over it, the settings
    // window over both, each in the free area.
    ASSERT_TRUE(pickAt(width / 2 + 20, height / 2 - 20));
    EXPECT_TRUE(inFreeArea(*picked.pane));
    ASSERT_GT(brightPixels(capture(), *picked.title), 10);
    clickOn(*views.helpButton);
    ASSERT_TRUE(help.visible());
    EXPECT_TRUE(inFreeArea(help));
    // Where it lies over the camera bar, as at 800 by 600, it hides that too.
    if (overlap(help, *views.cameraPanel))
        expectHides(help, *views.cameraPanel->scale->label());
    tapKey("comma", false, true);
    loopOnce();
    ASSERT_TRUE(settings.visible());
    EXPECT_TRUE(inFreeArea(settings));
    clickOn(*ui.settings.layoutTab());
    ASSERT_TRUE(ui.settings.layout()->visible());
    EXPECT_TRUE(inFreeArea(settings));
    nanogui::Label* under = findWidget<nanogui::Label>(help, [&](nanogui::Label& label) {
        return label.caption().find_first_not_of(' ') != std::string::npos && overlap(label, settings);
    });
    ASSERT_NE(under, nullptr) << "a line of the help under the settings";
    expectHides(settings, *under);
    // The help dragged by its title over the picked object's window.
    const nanogui::Vector2i grip = help.position() + nanogui::Vector2i(60, 10);
    drag(grip.x(), grip.y(), picked.pane->position().x() + 60, picked.pane->position().y() + 10);
    loopOnce();
    EXPECT_EQ(help.position(), picked.pane->position());
    expectHides(help, *picked.title);

    // At another size, then at one too small for the help, each stays
    // inside the window, in the free area.
    const WindowSize other = width == 800 ? WindowSize{kViewerWidth, kViewerHeight} : WindowSize{800, 600};
    const Panels windows{{"picked", picked.pane}, {"help", &help}, {"settings", &settings}};
    for (const WindowSize size : {other, WindowSize{700, 500}}) {
        SCOPED_TRACE(size.width);
        ASSERT_TRUE(resizeTo(size.width, size.height));
        for (const auto& [name, window] : windows) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(window->visible());
            EXPECT_TRUE(inFreeArea(*window));
        }
    }
    // There the help is cut to the free area, and scrolls to its last line.
    nanogui::Widget* lastLine = nullptr;
    findWidget<nanogui::Label>(help, [&](nanogui::Label& label) {
        if (lastLine == nullptr || label.absolutePosition().y() > lastLine->absolutePosition().y())
            lastLine = &label;
        return false;
    });
    ASSERT_NE(lastLine, nullptr);
    const auto lastLineShown = [&] {
        return lastLine->absolutePosition().y() + lastLine->height() <= help.position().y() + help.height();
    };
    tapKey("comma", false, true); // the settings go, from over the help
    loopOnce();
    ASSERT_FALSE(settings.visible());
    ASSERT_FALSE(lastLineShown());
    const nanogui::Vector2i middle = middleOf(help);
    moveMouse(middle.x(), middle.y());
    for (int notch = 0; notch < 20; ++notch)
        scroll(false);
    loopOnce();
    EXPECT_TRUE(lastLineShown());
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, DefaultLayoutTest,
                         ::testing::Values(WindowSize{kViewerWidth, kViewerHeight}, WindowSize{800, 600},
                                           WindowSize{1600, 1000}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_F(ReachableControlsTest, ALayoutTheUserGaveIsPlacedAsItStands)
{
    // The default texts would put the palette under the timeline and the
    // "Display data" pane: it goes below the pane, shortened to the room left,
    // and where that is too little the pane's list gives up the rest.
    NanoguiRenderingMenu& menu = tree().renderingMenu;
    const auto paneBottom = [&] { return menu.pane()->position().y() + menu.pane()->height(); };
    ASSERT_TRUE(resizeTo(800, 600));
    EXPECT_LT(menu.listHeight(), NanoguiRenderingMenu::fullListHeight);
    EXPECT_EQ(tree().palette->position(), nanogui::Vector2i(0, paneBottom()));
    EXPECT_EQ(tree().palette->height(), NanoguiAdvancedRenderingControl::shortestHeight);
    EXPECT_EQ(paneBottom() + tree().palette->height(), 600 - 136);
    EXPECT_EQ(tree().cameraPanel->position(), nanogui::Vector2i(800 - 320 - 406, 10));
    // A larger window gives the list back.
    ASSERT_TRUE(resizeTo(kViewerWidth, kViewerHeight));
    EXPECT_EQ(menu.listHeight(), NanoguiRenderingMenu::fullListHeight);
    EXPECT_EQ(tree().palette->position(), nanogui::Vector2i(0, paneBottom()));
    EXPECT_EQ(tree().palette->height(), kViewerHeight - 136 - paneBottom());
    ASSERT_TRUE(resizeTo(1600, 1000));
    EXPECT_EQ(tree().palette->height(), 318);
    ASSERT_TRUE(resizeTo(800, 600));
    // The same texts, saved by the user, would be kept clear too; others are not.
    engine().state.blueprints.at("Advanced rendering")->setGeometry("0px", "350px", "120px", "318px");
    loopOnce();
    EXPECT_EQ(tree().palette->position(), nanogui::Vector2i(0, 600 - 318)) << "within the window";
    ASSERT_TRUE(resizeTo(1000, 700));
    EXPECT_EQ(tree().palette->position(), nanogui::Vector2i(0, 350));
    EXPECT_EQ(tree().cameraPanel->position(), nanogui::Vector2i(1000 - 320 - 406, 10));
    ASSERT_TRUE(resizeTo(kViewerWidth, kViewerHeight));
    EXPECT_EQ(tree().cameraPanel->position(), nanogui::Vector2i(384, 10)) << "where 30% leaves it clear";
}

TEST_F(ReachableControlsTest, APickedObjectsWindowOpensAboveEverythingAndClearOfTheSideMenuAndTimeline)
{
    ASSERT_TRUE(resizeTo(800, 600));
    engine().timeline.model.setDatetime(kMarch7Noon, false);
    RenderableId shown;
    ASSERT_TRUE(showOnGlobe(kSst, shown));
    UserInterfaceTree& views = tree();
    NanoguiContextualMenu& menu = views.contextualMenu;
    const FreeArea area = FreeArea::of(views, false);
    ASSERT_EQ(area.right, 800 - 320);
    ASSERT_EQ(area.bottom, 600 - 136);

    // Ocean with data in the Gulf of Guinea, near the side menu, then in the
    // South Atlantic, near the timeline.
    const std::vector<nanogui::Vector2i> picks{{area.right - 60, 280}, {area.right - 60, area.bottom - 44}};
    for (const nanogui::Vector2i& at : picks) {
        SCOPED_TRACE(at.y());
        ASSERT_TRUE(pickAt(at.x(), at.y()));
        EXPECT_FALSE(overlap(*menu.pane, *views.sideMenu));
        EXPECT_FALSE(overlap(*menu.pane, *views.timeline));
        // Beside the pick, not over it.
        const nanogui::Vector2i corner = menu.pane->position();
        const bool covers = at.x() >= corner.x() && at.x() < corner.x() + menu.pane->width() &&
                            at.y() >= corner.y() && at.y() < corner.y() + menu.pane->height();
        EXPECT_FALSE(covers);
        // Drawn last among the screen's panels, so above every one of them.
        EXPECT_EQ(views.screen->childIndex(menu.pane), views.screen->childCount() - 1);
        clickOn(*menu.closeButton);
        ASSERT_FALSE(menu.pane->visible());
    }
}

TEST_F(ReachableControlsTest, EveryPanelOfTheSideMenuHasItsTitle)
{
    EXPECT_EQ(tree().granuleShowcase->titleLabel()->caption(), "Granule info");
    EXPECT_EQ(tree().extractionDialog->titleLabel()->caption(), "Extracted data");
    EXPECT_EQ(tree().cataloguePanel->titleLabel()->caption(), "Catalogue");
}

TEST_F(ReachableControlsTest, TheSourcesButtonShowsThePanelWhereATypedUriIsAddedAndListed)
{
    // A plug-in that serves a second source besides the demo's.
    SourcesControlModel& sources = engine().sourcesControl.model;
    TestSupport::install(sources.indexes(), new TestSupport::FakeIndex("demo://second"));
    TestSupport::install(sources.datastreams(), new TestSupport::FakeDatastream("demo://second"));
    TestSupport::install(sources.catalogues(), new TestSupport::FakeCatalogue("demo://second"))->ids.clear();

    UserInterfaceTree& views = tree();
    NanoguiSourcesControl& panel = *views.sourcesPanel;
    ASSERT_FALSE(panel.visible());
    clickOn(*views.sourcesButton);
    ASSERT_TRUE(panel.visible());
    EXPECT_TRUE(views.sourcesButton->pushed());
    EXPECT_TRUE(views.cataloguePanel->visible()) << "beside the catalogue";
    EXPECT_GT(panel.height(), 0);
    auto listed = [&] {
        std::vector<std::string> names;
        for (nanogui::Widget* child : panel.list()->sortedList()->children())
            if (auto* row = dynamic_cast<NanoguiSourceWidget*>(child); row != nullptr && row->visible())
                names.push_back(row->name());
        return names;
    };
    EXPECT_EQ(listed(), std::vector<std::string>{"embedded"});

    // Empty, then blank: the panel says why nothing was added.
    for (const char* typed : {"", "   "}) {
        SCOPED_TRACE(std::string("'") + typed + "'");
        clickOn(*panel.textBox());
        type(typed);
        clickOn(*panel.addButton());
        EXPECT_TRUE(panel.message()->visible());
        EXPECT_EQ(listed(), std::vector<std::string>{"embedded"});
    }

    // Taken and listed, then a second time, then one no plug-in takes.
    const struct {
        const char* uri;
        const char* message; // null: none shown
    } cases[] = {
        {"demo://second", nullptr},
        {"demo://second", "Nothing added: this source is already listed."},
        {"nothing://here", "Nothing added: no plug-in took this URI (see the log)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        clickOn(*panel.textBox());
        tapKey("a", false, true); // what was typed before goes
        type(c.uri);
        clickOn(*panel.addButton());
        EXPECT_EQ(panel.message()->visible(), c.message != nullptr);
        if (c.message != nullptr) {
            EXPECT_EQ(panel.message()->caption(), c.message);
        }
        EXPECT_EQ(listed(), (std::vector<std::string>{"demo://second", "embedded"}));

        // The entry keeps the keyboard, a refused URI selected for
        // correction: Control+A selects there and never closes the viewer.
        NanoguiTextBox& entry = *panel.textBox();
        EXPECT_TRUE(entry.focused());
        EXPECT_EQ(entry.editedText(), c.uri);
        if (c.message != nullptr) {
            type("x");
            EXPECT_EQ(entry.editedText(), "x");
        }
        tapKey("a", false, true);
        loopOnce();
        EXPECT_FALSE(glfwWindowShouldClose(handle()));
        type("y");
        EXPECT_EQ(entry.editedText(), "y");
    }
    EXPECT_TRUE(sources.contains("demo://second"));

    clickOn(*views.sourcesButton);
    EXPECT_FALSE(panel.visible());
    EXPECT_FALSE(views.sourcesButton->pushed());
}

} // namespace
} // namespace AppTests
