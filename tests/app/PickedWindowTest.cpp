// A picked object's window on the assembled viewer, driven with real input:
// its buttons act on the granule it shows however the timeline moved since
// the pick, what it makes dead on the globe is taken without a red line, and
// a click on the globe while it is open picks what is under the pointer.
#include "AssembledViewer.h"
#include "WidgetSearch.h"

#include "globe/IScene.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/Pickable.h"
#include "globe/SceneContext.h"
#include "globe/SelectionManager.h"
#include "ui/views/NanoguiCollectionsControl.h"
#include "ui/views/NanoguiContextualMenu.h"
#include "ui/views/NanoguiGranuleDialog.h"
#include "ui/views/NanoguiGranuleShowcase.h"
#include "ui/views/NanoguiPolygonDialog.h"
#include "ui/views/NanoguiTimeline.h"
#include "ui/widgets/NanoguiAttribute.h"
#include "ui/widgets/NanoguiCheckbox.h"
#include "ui/widgets/NanoguiDraggablePane.h"
#include "ui/widgets/NanoguiDatetimeBox.h"

#include <nanogui/button.h>
#include <nanogui/label.h>

#include <functional>
#include <string>
#include <vector>

namespace AppTests {
namespace {

using namespace Vorlanex;

constexpr uint64_t kMarch9Noon = kMarch7Noon + 2 * 86400;
const char* const kCentre = "Center the timeline on this granule's datetime";

// At 1280 x 800: a polygon in the sea surface temperature, a point inside it,
// two points of the field far from it, and the sky.
const std::vector<std::pair<int, int>> kPolygon{{420, 450}, {520, 440}, {530, 540}, {430, 550}};
const nanogui::Vector2i kInPolygon(475, 495);
const nanogui::Vector2i kField(700, 250);
const nanogui::Vector2i kOtherField(640, 250);
const nanogui::Vector2i kSky(150, 520);

class PickedWindowTest : public AssembledViewer {
protected:
    // Debug lines of the globe that start with the text.
    size_t globeDebug(const std::string& start) const
    {
        size_t count = 0;
        for (const auto& line : log.lines())
            count += line.source == "MapRenderer" && line.level == "debug" && line.message.starts_with(start) ? 1 : 0;
        return count;
    }

    bool rendered(const RenderableId& id)
    {
        for (const auto& granule : engine().renderedGranules[id.collection()])
            if (granule.sourceId == id.granuleSourceId && granule.granuleId == id.granuleId)
                return true;
        return false;
    }

    // The sea temperature ticked on 2025-03-07 and its field picked: the
    // granule's window is open.
    void pickTheField(RenderableId& picked)
    {
        engine().timeline.model.setDatetime(kMarch7Noon, false);
        NanoguiCheckbox* row = tree().cataloguePanel->row(kSst);
        ASSERT_NE(row, nullptr);
        clickOn(*row);
        RenderableId shown;
        ASSERT_TRUE(showOnGlobe(kSst, shown));
        ASSERT_TRUE(pickAt(kViewerWidth / 2 + 20, kViewerHeight / 2 - 30));
        ASSERT_TRUE(tree().contextualMenu.granuleDialog->visible());
        picked = tree().contextualMenu.granuleDialog->pickedId;
    }

    SelectionManager& selection() { return *globe().map->selectionManager; }

    // A granule of the sea temperature in the time window is on the globe.
    bool currentFieldShown()
    {
        bool found = false;
        globe().map->sceneContext->index.forEach([&](Pickable* const& entity) {
            found = found || (entity->id.collection() == kSst.collection && rendered(entity->id));
        });
        return found;
    }

    // The pointer comes to rest on the globe at p: what it hovers there has
    // been read back, when the globe follows it. It comes in two moves, as a
    // real one comes in many: a focused text entry takes the first.
    void restAt(const nanogui::Vector2i& p)
    {
        ASSERT_EQ(ui.renderer.findWidget(p), &ui.renderer) << "no panel covers " << p.x() << "," << p.y();
        moveMouse(p.x() + 1, p.y());
        moveMouse(p.x(), p.y());
        loopOnce();
        ASSERT_TRUE(loopUntil([&] { return !selection().busy; }));
    }

    // A click after the pointer rested there.
    void clickGlobe(const nanogui::Vector2i& p, int button = GLFW_MOUSE_BUTTON_LEFT)
    {
        ASSERT_NO_FATAL_FAILURE(restAt(p));
        clickAt(p.x(), p.y(), button);
        loopOnce();
    }

    // Which window is open: "granule", "polygon" or "none"; a window shows
    // the globe's selection.
    std::string openWindow()
    {
        NanoguiContextualMenu& menu = tree().contextualMenu;
        if (!menu.pane->visible())
            return selection().selected == nullptr ? "none" : "none, yet something is selected";
        if (selection().selected == nullptr)
            return "a window with nothing selected";
        if (menu.granuleDialog->visible() && selection().selected->id == menu.granuleDialog->pickedId)
            return "granule";
        if (menu.polygonDialog->visible() && selection().selected->id == menu.polygonDialog->pickedId)
            return "polygon";
        return "a window that is not the selection's";
    }
};

// Two days on, the picked granule is no longer among the rendered ones; the
// window still shows it, and its buttons act on it.
TEST_F(PickedWindowTest, TheGranuleWindowsButtonsActOnItsGranuleOnceTheTimelineHasMoved)
{
    RenderableId picked;
    ASSERT_NO_FATAL_FAILURE(pickTheField(picked));
    NanoguiContextualMenu& menu = tree().contextualMenu;
    NanoguiGranuleDialog& dialog = *menu.granuleDialog;
    EXPECT_EQ(dialog.timeCoverageRow->value()->caption(), "2025-03-07 00:00:00 ... 2025-03-08 00:00:00");
    const std::string dataId = dialog.granuleRow->value()->caption();

    log.clear();
    for (int i = 0; i < 2; ++i)
        clickOn(*tree().timeline->nextButton());
    ASSERT_EQ(engine().timeline.model.current(), kMarch9Noon);
    ASSERT_TRUE(loopUntil([&] { return !rendered(picked); })) << "the granule left the rendered ones";
    ASSERT_TRUE(menu.pane->visible());

    // Info: the showcase shows the window's granule, in the side menu.
    nanogui::Button* info = buttonWithTooltip(dialog, "Info");
    ASSERT_NE(info, nullptr);
    clickOn(*info);
    NanoguiGranuleShowcase& showcase = *tree().granuleShowcase;
    ASSERT_TRUE(showcase.visible());
    EXPECT_EQ(showcase.dataIdRow->value()->caption(), dataId);
    EXPECT_EQ(showcase.startRow->value()->caption(), "2025-03-07T00:00:00");
    EXPECT_EQ(showcase.stopRow->value()->caption(), "2025-03-08T00:00:00");
    loopOnce();
    nanogui::Label& shownId = *showcase.dataIdRow->value();
    ASSERT_LE(shownId.absolutePosition().y() + shownId.height(), showcase.absolutePosition().y() + showcase.height());
    // Drawn: the value's light grey on the panel's dark background.
    const UITestSupport::FramePixels frame = capture();
    int lit = 0;
    for (int y = shownId.absolutePosition().y(); y < shownId.absolutePosition().y() + shownId.height(); ++y)
        for (int x = shownId.absolutePosition().x(); x < shownId.absolutePosition().x() + shownId.width(); ++x)
            lit += frame.at(x, y)[0] + frame.at(x, y)[1] + frame.at(x, y)[2] > 400 ? 1 : 0;
    EXPECT_GT(lit, 10);

    // The clock: the timeline goes back to the middle of the granule.
    nanogui::Button* centre = buttonWithTooltip(dialog, kCentre);
    ASSERT_NE(centre, nullptr);
    clickOn(*centre);
    EXPECT_EQ(engine().timeline.model.current(), kMarch7Noon);
    EXPECT_EQ(tree().timeline->datetimeBox()->value(), "2025-03-07 12:00:00");
    EXPECT_EQ(log.count("Center on 1741348800"), 1u);
    EXPECT_EQ(alarming(), std::vector<std::string>{});
    EXPECT_TRUE(menu.pane->visible());
    EXPECT_EQ(dialog.pickedId, picked);
}

// While a picked granule's or polygon's window is open, the wheel and the
// pointer over the globe, which it makes dead, are taken quietly: nothing
// reaches the end of the chain, where the console would show each in red,
// and the globe does not move.
TEST_F(PickedWindowTest, WhatAnOpenWindowMakesDeadOverTheGlobeIsTakenQuietly)
{
    struct Window {
        const char* name;
        std::function<void()> open;
    };
    RenderableId picked;
    const Window windows[] = {
        {"granule", [&] { pickTheField(picked); }},
        {"polygon", [&] { drawAPolygon(); }},
    };
    NanoguiContextualMenu& menu = tree().contextualMenu;
    IScene& scene = *globe().map->scene;
    for (const Window& window : windows) {
        SCOPED_TRACE(window.name);
        ASSERT_NO_FATAL_FAILURE(window.open());
        // Globe points clear of the window, away from where it was picked.
        std::vector<nanogui::Vector2i> globePoints;
        for (const nanogui::Vector2i& p : {nanogui::Vector2i(450, 250), nanogui::Vector2i(820, 250),
                                          nanogui::Vector2i(450, 520), nanogui::Vector2i(820, 520)})
            if (ui.renderer.findWidget(p) == &ui.renderer)
                globePoints.push_back(p);
        ASSERT_GE(globePoints.size(), 2u);
        const nanogui::Vector2i a = globePoints[0];
        const nanogui::Vector2i b = globePoints[1];
        const float distance = scene.getDistance();
        below.seen.clear();
        const int moves = below.cursorMoves;
        log.clear();

        moveMouse(a.x(), a.y());
        loopOnce();
        for (int step = 0; step < 4; ++step)
            scroll(true);
        moveMouse(b.x(), b.y());
        loopOnce();

        EXPECT_EQ(below.seen, std::vector<std::string>{});
        EXPECT_EQ(below.cursorMoves, moves);
        EXPECT_EQ(alarming(), std::vector<std::string>{});
        EXPECT_EQ(globeDebug("Wheel step ignored: a picked object's window holds the globe"), 4u);
        EXPECT_EQ(scene.getDistance(), distance) << "the wheel did not zoom";
        EXPECT_TRUE(menu.pane->visible());

        tapKey("Escape");
        loopOnce();
        ASSERT_FALSE(menu.pane->visible());
    }
}

// With a window open, a click on the globe acts on what is under the pointer
// at the click, as without one: another object is selected and its window
// shown, the sky closes the window.
TEST_F(PickedWindowTest, AClickWhileAWindowIsOpenPicksWhatIsUnderThePointer)
{
    engine().timeline.model.setDatetime(kMarch7Noon, false);
    RenderableId shown;
    ASSERT_TRUE(showOnGlobe(kSst, shown));
    glm::vec3 point;
    ASSERT_FALSE(globe().map->scene->screenToGlobe(globe().map->viewport, {kSky.x(), kSky.y()}, point));
    ASSERT_NO_FATAL_FAILURE(drawAPolygon(kPolygon));
    ASSERT_EQ(openWindow(), "polygon");
    const RenderableId polygon = tree().contextualMenu.polygonDialog->pickedId;
    log.clear();

    struct Click {
        const char* name;
        nanogui::Vector2i at;
        const char* window;
    };
    const Click clicks[] = {
        {"the polygon's window, a click on the field", kField, "granule"},
        {"the granule's window, a click on the polygon", kInPolygon, "polygon"},
        {"the polygon's window, a click on the other side of the field", kOtherField, "granule"},
        {"the granule's window, a click on the sky", kSky, "none"},
    };
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.name);
        ASSERT_NO_FATAL_FAILURE(clickGlobe(click.at));
        EXPECT_EQ(openWindow(), std::string(click.window));
    }
    EXPECT_EQ(tree().contextualMenu.polygonDialog->pickedId, polygon);
    EXPECT_EQ(alarming(), std::vector<std::string>{});
}

// The timeline moved on while a granule's window was open: the window still
// shows its granule, and a click on the field selects the granule shown
// there now; a right click at the last left press does too, and a click on
// the sky closes the window.
TEST_F(PickedWindowTest, AfterTheTimelineMovedAClickPicksTheCurrentGranule)
{
    RenderableId picked;
    ASSERT_NO_FATAL_FAILURE(pickTheField(picked));
    NanoguiContextualMenu& menu = tree().contextualMenu;
    struct Click {
        const char* name;
        nanogui::Vector2i at;
        int button;
        const char* window;
    };
    // The right click's pixel is the left click's before it.
    const Click clicks[] = {
        {"a left click on the field", kOtherField, GLFW_MOUSE_BUTTON_LEFT, "granule"},
        {"a right click on the field", kOtherField, GLFW_MOUSE_BUTTON_RIGHT, "granule"},
        {"a left click on the sky", kSky, GLFW_MOUSE_BUTTON_LEFT, "none"},
    };
    log.clear();
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.name);
        const RenderableId old = menu.granuleDialog->pickedId;
        const uint64_t before = engine().timeline.model.current();
        for (int i = 0; i < 2; ++i)
            clickOn(*tree().timeline->nextButton());
        ASSERT_EQ(engine().timeline.model.current(), before + 2 * 86400);
        ASSERT_TRUE(loopUntil([&] { return !rendered(old) && selection().selected == nullptr; }))
            << "the window's granule left the globe";
        if (click.at != kSky) { // on 2025-03-13 the field has no granule
            ASSERT_TRUE(loopUntil([&] { return currentFieldShown(); }));
        }
        ASSERT_TRUE(menu.pane->visible());
        ASSERT_EQ(menu.granuleDialog->pickedId, old);

        // Away and back, so that the pointer's hover is read again.
        ASSERT_NO_FATAL_FAILURE(restAt(kSky));
        ASSERT_NO_FATAL_FAILURE(clickGlobe(click.at, click.button));
        EXPECT_EQ(openWindow(), std::string(click.window));
        if (openWindow() == "granule") {
            EXPECT_NE(menu.granuleDialog->pickedId, old);
            EXPECT_TRUE(rendered(menu.granuleDialog->pickedId));
        }
    }
    EXPECT_EQ(alarming(), std::vector<std::string>{});
}

// A click that comes in the same batch of events as a new datetime acts on
// the granule the pointer hovered, which the frame after takes off the globe:
// it selects nothing, with no red line, and the next click picks the granule
// shown there.
TEST_F(PickedWindowTest, AClickOnAGranuleTheTimelineHasJustTakenOffSelectsNothingQuietly)
{
    engine().timeline.model.setDatetime(kMarch7Noon, false);
    RenderableId shown;
    ASSERT_TRUE(showOnGlobe(kSst, shown));
    clickOn(*tree().timeline->datetimeBox());
    tapKey("a", false, true);
    type("2025-03-09 12:00:00");
    ASSERT_NO_FATAL_FAILURE(restAt(kField));
    ASSERT_NE(selection().hovered, nullptr);
    const RenderableId hovered = selection().hovered->id;
    ASSERT_TRUE(rendered(hovered));
    log.clear();

    tapKey("Return");
    ASSERT_EQ(engine().timeline.model.current(), kMarch9Noon);
    ASSERT_FALSE(rendered(hovered));
    glfwSetTime(glfwGetTime() + 1.0);
    press(GLFW_MOUSE_BUTTON_LEFT);
    release(GLFW_MOUSE_BUTTON_LEFT);
    loopOnce();
    EXPECT_EQ(openWindow(), "none");
    EXPECT_EQ(alarming(), std::vector<std::string>{});

    ASSERT_TRUE(loopUntil([&] { return currentFieldShown(); }));
    ASSERT_NO_FATAL_FAILURE(clickGlobe(kField));
    EXPECT_EQ(openWindow(), "granule");
    EXPECT_TRUE(rendered(tree().contextualMenu.granuleDialog->pickedId));
    EXPECT_EQ(alarming(), std::vector<std::string>{});
}

} // namespace
} // namespace AppTests
