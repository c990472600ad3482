// A picked object's window on the assembled viewer, driven with real input:
// its buttons act on the granule it shows however the timeline moved since
// the pick, and what it makes dead on the globe is taken without a red line.
#include "AssembledViewer.h"
#include "WidgetSearch.h"

#include "globe/IScene.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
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

    // A polygon drawn in the ocean and closed with Shift+Enter: its window is open.
    void drawAPolygon()
    {
        for (const auto& [x, y] : {std::pair{600, 330}, {720, 330}, {720, 430}, {600, 430}})
            clickAt(x, y, GLFW_MOUSE_BUTTON_MIDDLE);
        tapKey("Return", true);
        ASSERT_TRUE(loopUntil([&] { return tree().contextualMenu.pane->visible(); }));
        ASSERT_TRUE(tree().contextualMenu.polygonDialog->visible());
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

} // namespace
} // namespace AppTests
