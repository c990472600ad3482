/*
 * Tests the data panels' rendering list. SetUp adds the demo source and ticks three variables, and
 * the rows then run top to bottom by falling z-index: drifters, swath, sea surface. Tests act on
 * rows with the pointer and the keyboard, then check both the row widgets and the variable's
 * configuration through cfgOf. Where the globe must hear of a change, queuedConfig drains
 * engine.displayQueue. select() plays a control client ticking or unticking a variable, which adds
 * or removes its row; several tests do this between frames while the user holds or focuses that
 * row.
 */
#include "DataPanelsFixture.h"

#include "engine/FakeRenderingViews.h"
#include "ui/views/NanoguiAdvancedRenderingControl.h"
#include "ui/views/NanoguiCollectionsControl.h"
#include "ui/views/NanoguiRenderingControl.h"
#include "ui/views/NanoguiRenderingWidget.h"
#include "ui/widgets/NanoguiCheckbox.h"
#include "ui/widgets/NanoguiFixedSizeLabel.h"
#include "ui/widgets/NanoguiGauge.h"
#include "ui/widgets/NanoguiHColorbar.h"
#include "ui/widgets/NanoguiNumLabel.h"
#include "ui/widgets/NanoguiSortedList.h"

#include <nanogui/button.h>
#include <nanogui/label.h>

#include <optional>
#include <string>
#include <vector>

namespace DataPanelsTests {
namespace {

using Vorlanex::NanoguiRenderingWidget;
using Vorlanex::RenderingCfg;

nanogui::Vector2i centreOf(const nanogui::Widget* widget)
{
    // Centre of a widget in screen coordinates, used to aim clicks, scrolls and drags.
    return widget->absolutePosition() + widget->size() / 2;
}

// The rendering list of the demo source's sea surface temperature (z-index
// 1), satellite swath (1.5) and drifters (3), ticked as a control client
// ticks them.
class NanoguiRenderingControlTest : public DataPanelsFixture {
protected:
    void SetUp() override
    {
        DataPanelsFixture::SetUp();
        if (HasFatalFailure())
            return;
        addDemoSource();
        for (const VariableId& id : {kSst, kSwath, kDrifters})
            select(id, true);
        frame();
        // Every test relies on this starting order, so SetUp stops if it does not hold.
        ASSERT_TRUE(rowsInOrder({kDrifters, kSwath, kSst}));
    }

    // Drags a row by its name onto a point of another row.
    void dragRow(const VariableId& moved, const VariableId& onto, bool lowerHalf)
    {
        // Drags from the centre of the moved row's name to 6 pixels inside the top or bottom edge
        // of the target row; lowerHalf decides whether the row lands below or above the target.
        const nanogui::Vector2i from = centreOf(rowOf(moved)->nameLabel());
        const nanogui::Widget* target = rowOf(onto);
        const int y = target->absolutePosition().y() + (lowerHalf ? target->height() - 6 : 6);
        dragAt(from.x(), from.y(), from.x(), y);
        frame();
    }

    // The configuration last queued for the globe for that variable.
    std::optional<RenderingCfg> queuedConfig(const VariableId& id)
    {
        std::optional<RenderingCfg> found;
        Vorlanex::DisplayJob job;
        // Drains the whole queue and keeps the last SetConfig for this variable's configuration
        // id; all other jobs are dropped, so calling it also clears what earlier steps queued.
        while (engine.displayQueue.tryPop(job))
            if (job.kind == Vorlanex::DisplayJobKind::SetConfig && job.cfg.id == cfgOf(id)->id)
                found = job.cfg;
        return found;
    }
};

TEST_F(NanoguiRenderingControlTest, RowsShowTheirVariablesConfiguration)
{
    NanoguiRenderingWidget* row = rowOf(kSst);
    EXPECT_EQ(row->name(), "Sea surface temperature: Sea surface temperature");
    EXPECT_EQ(row->unitsLabel()->caption(), "K");
    EXPECT_EQ(row->unitsLabel()->tooltip(), "Units: K");
    EXPECT_EQ(row->minLabel()->caption(), "271.00");
    EXPECT_EQ(row->minLabel()->tooltip(), "Min value: 271.00");
    EXPECT_EQ(row->maxLabel()->caption(), "302.00");
    EXPECT_EQ(row->opacityLabel()->caption(), "100.00%");
    EXPECT_EQ(row->opacityLabel()->tooltip(), "Opacity: 100.00%");
    EXPECT_FLOAT_EQ(row->opacityGauge()->value(), 1.f);
    // The demo sea surface temperature has one granule picked, shown as "# 1".
    EXPECT_EQ(row->granulesLabel()->caption(), "# 1");
    EXPECT_EQ(row->logLabel()->caption(), "");
    EXPECT_TRUE(row->visibilityCheckbox()->checked());
    EXPECT_FALSE(row->settingsButton()->pushed());
    // Each scroll step moves the opacity by 0.05, as the scroll cases in the gauge test expect.
    EXPECT_FLOAT_EQ(row->opacityGauge()->scrollStep(), 0.05f);

    // The colour bar runs from the colormap's first colour to its last.
    Vorlanex::Colormap turbo;
    ASSERT_TRUE(engine.colormapManager.getColormap("turbo", turbo));
    const nanogui::Widget* bar = row->colorbar();
    const nanogui::Vector2i at = bar->absolutePosition();
    Shot drawn = shot();
    // Samples the middle row of the bar one pixel in from the left and two in from the right. The
    // expected colours sit at those pixels' centres, 1.5 / w and (w - 1.5) / w along the colormap;
    // for a 100 pixel bar that is 0.015 and 0.985.
    const int middle = at.y() + bar->height() / 2;
    const float w = static_cast<float>(bar->width());
    EXPECT_TRUE(WidgetTests::near(drawn.at(at.x() + 1, middle), colourAt(turbo, 1.5f / w), 8));
    EXPECT_TRUE(WidgetTests::near(drawn.at(at.x() + bar->width() - 2, middle), colourAt(turbo, (w - 1.5f) / w), 8));
}

TEST_F(NanoguiRenderingControlTest, DraggingARowReordersTheListAndTheZOrderReachesTheConfiguration)
{
    struct Case {
        const char* what;
        VariableId moved;
        VariableId onto;
        bool lowerHalf;
        float zIndex;
        std::vector<VariableId> order;
    };
    // Moved above the top row, sea surface gets 4, one above drifters' 3. Then, moved below
    // swath's 1.5 with nothing under it, it gets half of that, 0.75. Finally drifters, dropped
    // between swath (1.5) and sea surface (0.75), takes their midpoint, 1.125.
    const Case cases[] = {
        {"the bottom row to the top", kSst, kDrifters, false, 4.f, {kSst, kDrifters, kSwath}},
        {"the top row to the bottom", kSst, kSwath, true, 0.75f, {kDrifters, kSwath, kSst}},
        {"the top row between the others", kDrifters, kSwath, true, 1.125f, {kSwath, kDrifters, kSst}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the queue first, so only a job queued by this drag can be found afterwards.
        queuedConfig(c.moved);
        dragRow(c.moved, c.onto, c.lowerHalf);
        EXPECT_FLOAT_EQ(cfgOf(c.moved)->zIndex, c.zIndex);
        EXPECT_FLOAT_EQ(rowOf(c.moved)->zIndex(), c.zIndex);
        EXPECT_TRUE(rowsInOrder(c.order));
        std::optional<RenderingCfg> sent = queuedConfig(c.moved);
        ASSERT_TRUE(sent.has_value()) << "the globe is not told";
        EXPECT_FLOAT_EQ(sent->zIndex, c.zIndex);
    }
    // The debug line logged for the first case, where sea surface is placed above drifters.
    EXPECT_TRUE(log.contains("Order changed: Sea surface temperature: Sea surface temperature must be placed between "
                             "Drifter trajectories: Drifter speed\u00a0and -",
                             "debug"));
}

TEST_F(NanoguiRenderingControlTest, TheGaugeSetsTheOpacityAndTheTickBoxTheVisibility)
{
    NanoguiRenderingWidget* row = rowOf(kSst);
    const Vorlanex::NanoguiGauge* gauge = row->opacityGauge();
    const nanogui::Vector2i top = gauge->absolutePosition() + nanogui::Vector2i(gauge->width() / 2, 0);
    struct Case {
        const char* what;
        std::function<void()> act;
        float opacity;
    };
    // A click at the top of the dome sets 0.5, one scroll down takes 0.05 off to give 0.45, and
    // two scrolls up then give 0.55; the third case makes both scrolls in one expression with the
    // comma operator.
    const Case cases[] = {
        {"click at the top of the dome", [&] { clickAt(top.x(), top.y()); }, 0.5f},
        {"scroll down", [&] { scrollAt(top.x(), top.y() + 8, false); }, 0.45f},
        {"scroll up twice", [&] { scrollAt(top.x(), top.y() + 8, true), scroll(true); }, 0.55f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_NEAR(cfgOf(kSst)->opacity, c.opacity, 1e-5);
        // The caption shows the opacity as a percentage with two decimals, for example 0.45 as
        // "45.00%".
        EXPECT_EQ(row->opacityLabel()->caption(), fmt::format("{:.2f}%", c.opacity * 100));
    }

    // The first click unticks the visibility and the second ticks it again, each time updating the
    // configuration's rendered flag.
    for (bool visible : {false, true}) {
        clickOn(row->visibilityCheckbox());
        EXPECT_EQ(cfgOf(kSst)->rendered, visible);
        EXPECT_EQ(row->visibilityCheckbox()->checked(), visible);
        EXPECT_EQ(rowOf(kSst), row) << "the row stays listed";
    }
}

TEST_F(NanoguiRenderingControlTest, ScrollingOverABoundMovesItByAFiftiethOfTheRange)
{
    struct Case {
        const char* what;
        bool onMin;
        bool up;
    };
    const Case cases[] = {{"minimum up", true, true}, {"minimum down", true, false},
                          {"maximum up", false, true}, {"maximum down", false, false}};
    NanoguiRenderingWidget* row = rowOf(kSst);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RenderingCfg before = *cfgOf(kSst);
        const nanogui::Vector2i at = centreOf(c.onMin ? row->minLabel() : row->maxLabel());
        scrollAt(at.x(), at.y(), c.up);
        const RenderingCfg& after = *cfgOf(kSst);
        // One scroll moves the bound by 2% of the current range; for sea surface at 271 to 302
        // that is 0.62. The range is read again before each case, since the previous case changed
        // it.
        const float step = (before.max - before.min) * 0.02f * (c.up ? 1.f : -1.f);
        EXPECT_NEAR(after.min, before.min + (c.onMin ? step : 0.f), 1e-3);
        EXPECT_NEAR(after.max, before.max + (c.onMin ? 0.f : step), 1e-3);
        EXPECT_EQ(row->minLabel()->caption(), fmt::format("{:.2f}", after.min));
        EXPECT_EQ(row->maxLabel()->caption(), fmt::format("{:.2f}", after.max));
    }
    // The scrolls over the bounds were taken by the row and none reached what lies below the
    // panel.
    EXPECT_FALSE(passedBelow("scroll 1 0"));
}

TEST_F(NanoguiRenderingControlTest, TheSettingsToggleOpensThePaletteOnItsRow)
{
    NanoguiRenderingWidget* sst = rowOf(kSst);
    NanoguiRenderingWidget* drifters = rowOf(kDrifters);
    struct Case {
        const char* what;
        NanoguiRenderingWidget* pressed;
        NanoguiRenderingWidget* shown; // null: the palette is hidden
    };
    // Pressing another row's toggle moves the palette there and releases the first toggle;
    // pressing the open row's toggle again hides the palette.
    const Case cases[] = {{"open on sea surface", sst, sst},
                          {"switch to drifters", drifters, drifters},
                          {"close on drifters", drifters, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clickOn(c.pressed->settingsButton());
        EXPECT_EQ(palette->visible(), c.shown != nullptr);
        EXPECT_EQ(sst->settingsButton()->pushed(), c.shown == sst);
        EXPECT_EQ(drifters->settingsButton()->pushed(), c.shown == drifters);
        if (c.shown != nullptr) {
            EXPECT_EQ(palette->units(), c.shown->name());
        }
    }
}

TEST_F(NanoguiRenderingControlTest, RemovingTheRowWhosePaletteIsOpenClosesThePalette)
{
    // Runs once for a rendered variable and once for one unticked through its visibility box.
    for (bool rendered : {true, false}) {
        SCOPED_TRACE(rendered ? "a shown variable" : "a hidden variable");
        if (!rendered)
            clickOn(rowOf(kSst)->visibilityCheckbox());
        clickOn(rowOf(kSst)->settingsButton());
        ASSERT_TRUE(palette->visible());
        // Opening the palette points the advanced control at this variable's configuration.
        ASSERT_EQ(engine.renderingControl.advanced.target(), cfgOf(kSst));

        // A control client unticks it.
        select(kSst, false);
        // Unticking removes the row, hides the palette and clears the advanced control's target
        // together.
        EXPECT_EQ(rowOf(kSst), nullptr);
        EXPECT_FALSE(palette->visible());
        EXPECT_EQ(engine.renderingControl.advanced.target(), nullptr);
        frame();
        EXPECT_TRUE(rowsInOrder({kDrifters, kSwath}));

        // Changes to the variable no longer reach a palette or a row.
        cfgOf(kSst)->setScale(false, 0.f, 5.f);
        EXPECT_FALSE(palette->visible());
        // Ticks it again so the next pass starts with three rows.
        select(kSst, true);
        frame();
    }
}

TEST_F(NanoguiRenderingControlTest, ARowTakenOutWhileTheUserHoldsOrFocusesItLeavesNothingBehind)
{
    struct Case {
        const char* what;
        // before puts the user's hand on the row about to be removed; after then moves the pointer
        // or keys elsewhere, after the row is gone.
        std::function<void(NanoguiRenderingWidget*)> before; // the user's hand on the row
        std::function<void()> after;                         // and then elsewhere
    };
    const Case cases[] = {
        {"the gauge held",
         [&](NanoguiRenderingWidget* row) {
             const nanogui::Vector2i at = centreOf(row->opacityGauge());
             pointAt(at.x(), at.y());
             pressApart();
         },
         [&] {
             // pointerX and pointerY are the fixture's current pointer position, left on the gauge
             // by before.
             pointAt(pointerX + 10, pointerY + 3);
             releaseHere();
         }},
        {"the tick box focused",
         [&](NanoguiRenderingWidget* row) { clickOn(row->visibilityCheckbox()); },
         [&] {
             tapKey("Tab");
             clickOn(rowOf(kSwath)->nameLabel());
         }},
        {"the row dragged",
         [&](NanoguiRenderingWidget* row) {
             const nanogui::Vector2i at = centreOf(row->nameLabel());
             pointAt(at.x(), at.y());
             pressApart();
             pointAt(at.x(), at.y() - 40);
         },
         [&] {
             pointAt(pointerX, pointerY - 10);
             releaseHere();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before(rowOf(kSst));
        // The row goes between two frames while the gauge, the tick box or the drag still refers
        // to it.
        select(kSst, false); // a control client, between two frames
        frame();
        c.after();
        frame();
        // The later moves, keys and release go on without the removed row, and the list shows the
        // other two in order.
        EXPECT_TRUE(rowsInOrder({kDrifters, kSwath}));
        select(kSst, true);
        frame();
    }
}

TEST_F(NanoguiRenderingControlTest, TheListRefusesWhatIsNotOneOfItsRows)
{
    Vorlanex::NanoguiRenderingControl* list = menu.control();
    // A row of another type is refused by both addRendering and removeRendering, and each logs an
    // error; null is refused by removeRendering too.
    Vorlanex::TestSupport::FakeRow stranger;
    EXPECT_FALSE(list->addRendering(&stranger));
    EXPECT_FALSE(list->removeRendering(&stranger));
    EXPECT_FALSE(list->removeRendering(nullptr));
    EXPECT_TRUE(log.contains("addRendering: provided widget should be a NanoguiRenderingWidget but is not", "error"));
    EXPECT_TRUE(log.contains("removeRendering: provided widget should be a NanoguiRenderingWidget but is not", "error"));

    // A row made and never added shows at the end, and goes when removed.
    auto* made = dynamic_cast<NanoguiRenderingWidget*>(list->createRendering());
    frame();
    EXPECT_EQ(list->rows()->children().back(), made);
    EXPECT_GT(made->absolutePosition().y(), rowOf(kSst)->absolutePosition().y());
    // removeRendering accepts the made row even though addRendering was never called for it.
    EXPECT_TRUE(list->removeRendering(made));
    frame();
    EXPECT_TRUE(rowsInOrder({kDrifters, kSwath, kSst}));
}

TEST_F(NanoguiRenderingControlTest, UpdateShowsTheConfigurationAsGiven)
{
    Vorlanex::NanoguiRenderingControl* list = menu.control();
    auto* row = dynamic_cast<NanoguiRenderingWidget*>(list->createRendering());
    // Lets the row look up colormaps by name through the engine's colormap manager.
    row->setColormapProvider(
        [this](const std::string& name, Vorlanex::Colormap& out) { return engine.colormapManager.getColormap(name, out); });
    int settings = 0;
    row->setSettingsCallback([&settings](Vorlanex::IRenderingWidget*) { ++settings; });
    RenderingCfg cfg;
    // An opacity of 1.5 is shown as "150.00%" while the gauge stops at 1.
    cfg.opacity = 1.5f;
    // A colormap the provider cannot find leaves the colour bar without stops, so it is drawn in
    // cfg.color.
    cfg.colormap = "no such colormap";
    cfg.color = {200, 40, 120};
    cfg.logScale = true;
    cfg.min = 1.f;
    cfg.max = 1000.f;
    // A z-index of 10 is above the demo rows' 1 to 3, so the row goes first in the list.
    cfg.zIndex = 10.f; // on top
    row->update("Made", "mm", cfg);
    row->setGranulesCount(0);
    ASSERT_TRUE(list->addRendering(row));
    frame();
    EXPECT_EQ(list->rows()->children().front(), row);
    EXPECT_EQ(row->opacityLabel()->caption(), "150.00%");
    EXPECT_FLOAT_EQ(row->opacityGauge()->value(), 1.f);
    EXPECT_EQ(row->granulesLabel()->caption(), "# 0");
    EXPECT_EQ(row->logLabel()->caption(), "LOG");
    EXPECT_TRUE(row->colorbar()->stops.empty());

    Shot drawn = shot();
    const nanogui::Widget* bar = row->colorbar();
    EXPECT_TRUE(WidgetTests::near(drawn.at(centreOf(bar).x(), centreOf(bar).y()), {200, 40, 120}, 3))
        << "a colormap not found shows the plain colour";
    const nanogui::Widget* sign = row->logLabel();
    // Counts the yellowish pixels (high red and green, low blue) inside the LOG label.
    EXPECT_GT(drawn.countIf(sign->absolutePosition().x(), sign->absolutePosition().y(), sign->width(), sign->height(),
                            [](const Rgb& c) { return c[0] > 150 && c[1] > 130 && c[2] < 60; }),
              10)
        << "LOG is written in yellow";

    // The toggle follows setSettingsState silently; a press reports either way.
    row->setSettingsState(true);
    EXPECT_TRUE(row->settingsButton()->pushed());
    EXPECT_EQ(settings, 0);
    clickOn(row->settingsButton());
    clickOn(row->settingsButton());
    EXPECT_EQ(settings, 2);

    cfg.logScale = false;
    // refresh applies the new configuration and clears the LOG sign, while the name and units
    // given to update stay.
    row->refresh(cfg);
    EXPECT_EQ(row->logLabel()->caption(), "");
    EXPECT_EQ(row->name(), "Made");
    EXPECT_EQ(row->unitsLabel()->caption(), "mm");
}

} // namespace
} // namespace DataPanelsTests
