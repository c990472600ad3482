/*
 * Tests RenderingControl through RenderingControlFixture, whose fake list view holds the row
 * callbacks the control installs and whose fake rows record what the control writes to them.
 * Adding a variable makes and lists a row, marks its configuration rendered, and reports
 * collections that start or stop being rendered; removing undoes this. Row callbacks for
 * visibility, opacity, order and scale bounds edit the configuration, notify it with one property
 * code and refresh the row. The palette edits and resets the configuration of the row whose
 * settings are pushed. A failure logs an error and leaves rows and configurations as they were.
 */
#include "RenderingControlFixture.h"

#include <cmath>
#include <optional>

using namespace Vorlanex;
using Vorlanex::TestSupport::FakeRow;

namespace {

using Code = RenderingCfgProperty;
using RenderingControlTest = TestSupport::RenderingControlFixture;

} // namespace

TEST(RenderingControlInitTest, ANullViewInstallsNothing)
{
    TestSupport::LogCapture log;
    RenderingControl control;
    // With a null view, init logs an error and installs neither the model change callback nor the
    // palette reset callback.
    control.init(nullptr, nullptr);
    EXPECT_TRUE(log.contains("Cannot use a null view", "error"));
    EXPECT_FALSE(control.model.changeCallback);
    EXPECT_FALSE(control.advanced.resetCallback);

    auto cfg = std::make_unique<RenderingCfg>();
    // Released only after the model accepts it, which then keeps the pointer.
    ASSERT_TRUE(control.model.registerCfg(cfg.get()));
    cfg.release();
    log.clear();
    control.addRendering({0, 0, 0}); // no view to make a row in
    EXPECT_TRUE(log.contains("Cannot use a null view", "error"));
    EXPECT_TRUE(control.widgets().empty());
}

TEST_F(RenderingControlTest, AddingShowsTheVariableInANewRow)
{
    // Counts are read when the row is made, so this collection's row starts at 7 granules.
    control.model.granuleCounts = {{sea.collection, 7}};
    FakeRow* row = add(sea);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(list.listed, std::vector<FakeRow*>{row});
    EXPECT_EQ(row->opacityStep, 0.05f);
    EXPECT_EQ(row->label, "Label 2/3:0");
    EXPECT_EQ(row->units, "K");
    ASSERT_TRUE(row->shown);
    EXPECT_TRUE(row->shown->rendered);
    EXPECT_TRUE(seaCfg->rendered);
    // Adding sends a single Rendered notification and nothing else.
    EXPECT_EQ(codesFor(seaCfg), std::vector<Code>{Code::Rendered});
    EXPECT_EQ(row->granules, 7u);
    ASSERT_EQ(collectionChanges.size(), 1u);
    // The first rendered variable of a collection reports that collection as started and none as
    // stopped.
    EXPECT_EQ(collectionChanges[0].first, std::set<CollectionId>{sea.collection});
    EXPECT_TRUE(collectionChanges[0].second.empty());
    EXPECT_EQ(control.model.renderedCollections, std::set<CollectionId>{sea.collection});

    Colormap colors;
    // Colormap lookup is by exact name: "viridis" yields its two entries, "Viridis" fails.
    EXPECT_TRUE(row->colormapProvider("viridis", colors));
    EXPECT_EQ(colors.size(), 2u);
    EXPECT_FALSE(row->colormapProvider("Viridis", colors));
}

TEST_F(RenderingControlTest, WithoutProvidersTheLabelIsTheIdAndUnitsAreEmpty)
{
    // With both providers cleared, the label falls back to the id text "2/3:0" and units to an
    // empty string; the units step still logs its debug line.
    control.labelProvider = nullptr;
    control.unitsProvider = nullptr;
    FakeRow* row = add(sea);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->label, "2/3:0");
    EXPECT_EQ(row->units, "");
    EXPECT_TRUE(log.contains("Getting units... true", "debug"));

    RenderingControl bare; // no colormap manager given
    bare.init(&list, nullptr);
    // A default configuration has the all-zero id, which is what addRendering({0, 0, 0}) finds.
    ASSERT_TRUE(bare.model.registerCfg(new RenderingCfg()));
    bare.addRendering({0, 0, 0});
    Colormap colors;
    // The row is still made, but its colormap provider fails and logs the missing manager.
    EXPECT_FALSE(static_cast<FakeRow*>(bare.widgets().begin()->second)->colormapProvider("viridis", colors));
    EXPECT_TRUE(log.contains("Colormaps manager not set for the rendering control", "error"));
}

TEST_F(RenderingControlTest, RenderedCollectionsFollowTheFirstAndTheLastVariable)
{
    add(sea);
    add(wind); // same collection: only the render set changes
    EXPECT_EQ(collectionChanges.size(), 1u);
    int before = renderingChanges;

    // wind still renders the collection, so only the render set changes: one more rendering change
    // and no collection change.
    control.removeRendering(sea);
    EXPECT_EQ(collectionChanges.size(), 1u);
    EXPECT_FALSE(seaCfg->rendered);
    EXPECT_EQ(renderingChanges, before + 1);

    // Removing the last variable reports the collection as stopped and empties the view, the
    // widget map and renderedCollections.
    control.removeRendering(wind);
    ASSERT_EQ(collectionChanges.size(), 2u);
    EXPECT_TRUE(collectionChanges[1].first.empty());
    EXPECT_EQ(collectionChanges[1].second, std::set<CollectionId>{sea.collection});
    EXPECT_TRUE(list.listed.empty());
    EXPECT_TRUE(control.widgets().empty());
    EXPECT_TRUE(control.model.renderedCollections.empty());
}

TEST_F(RenderingControlTest, AFailedAddLeavesNoRowAndNothingShown)
{
    struct Case {
        const char* name;
        VariableId id;
        bool labels, units, viewAccepts;
        const char* message;
    };
    // Each case breaks one step of addRendering in turn: a missing configuration, label, units, or
    // a view that refuses the row.
    const Case cases[] = {
        {"unregistered", absent, true, true, true, "Could not find rendering configuration for 9/9:9"},
        {"label", sea, false, true, true, "Could not determine label for variable 2/3:0"},
        {"units", sea, true, false, true, "Could not determine units for variable 2/3:0"},
        {"view", sea, true, true, false, "Could not add widget to view for 2/3:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        list.made.clear();
        labelsWork = c.labels;
        unitsWork = c.units;
        list.refuseAdd = !c.viewAccepts;
        control.addRendering(c.id);
        EXPECT_TRUE(log.contains(c.message, "error"));
        EXPECT_TRUE(control.widgets().empty());
        EXPECT_TRUE(list.listed.empty());
        EXPECT_TRUE(collectionChanges.empty());
        // Only a view that refuses the row is ever given one.
        EXPECT_EQ(list.made.size(), c.viewAccepts ? 0u : 1u);
        // Clears sea's rendered flag so every case starts from the same state.
        seaCfg->rendered = false;
    }
}

TEST_F(RenderingControlTest, RemovalFailuresKeepTheRow)
{
    // Failure order: absent has no configuration; ozone is registered but has no row; sea's row
    // exists but the view refuses to remove it and keeps it mapped.
    control.removeRendering(absent);
    EXPECT_TRUE(log.contains("Could not retrieve rendering configuration for 9/9:9", "error"));

    control.removeRendering(ozone);
    EXPECT_TRUE(log.contains("Could not find widget for 2/4:0", "error"));

    FakeRow* row = add(sea);
    list.refuseRemove = true;
    control.removeRendering(sea);
    EXPECT_TRUE(log.contains("Could not remove widget from view for 2/3:0", "error"));
    EXPECT_EQ(control.widgets().at(sea), row);
}

TEST_F(RenderingControlTest, TheVisibilityBoxShowsAndHidesTheVariable)
{
    FakeRow* row = add(sea);
    // Cleared so that only the notifications sent by the visibility callback are counted.
    changes.clear();
    int refreshes = row->refreshes;

    // Hiding stores rendered false, sends one Rendered code, refreshes the row once, and reports
    // sea's collection as stopped because no other variable of it is shown.
    EXPECT_TRUE(list.visibilityCallback(row, false));
    EXPECT_FALSE(seaCfg->rendered);
    EXPECT_EQ(codesFor(seaCfg), std::vector<Code>{Code::Rendered});
    EXPECT_EQ(row->refreshes, refreshes + 1);
    EXPECT_FALSE(row->shown->rendered);
    ASSERT_EQ(collectionChanges.size(), 2u);
    EXPECT_EQ(collectionChanges[1].second, std::set<CollectionId>{sea.collection});

    EXPECT_TRUE(list.visibilityCallback(row, false)); // unchanged: nothing sent
    EXPECT_EQ(changes.size(), 1u);
    // Showing again restarts the collection, giving a third collection change.
    EXPECT_TRUE(list.visibilityCallback(row, true));
    EXPECT_EQ(collectionChanges.size(), 3u);

    FakeRow stranger;
    // A row the control never made fails at both lookups and logs both errors.
    EXPECT_FALSE(list.visibilityCallback(&stranger, true));
    EXPECT_TRUE(log.contains("Could not retrieve collection variable for target widget", "error"));
    EXPECT_TRUE(log.contains("Could not retrieve rendering configuration associated with the widget that emitted "
                             "the visibility change event",
                             "error"));
}

TEST_F(RenderingControlTest, HidingOrRemovingThePaletteTargetClosesThePalette)
{
    FakeRow* seaRow = add(sea);
    FakeRow* windRow = add(wind);
    // Pushing a row's settings opens the palette on that row's configuration.
    seaRow->pushSettings();
    ASSERT_EQ(control.advanced.target(), seaCfg);

    list.visibilityCallback(windRow, false); // another row: the palette stays
    EXPECT_EQ(control.advanced.target(), seaCfg);
    EXPECT_TRUE(palette.visible);

    // Hiding the palette's target closes the palette and releases the row's settings button.
    list.visibilityCallback(seaRow, false);
    EXPECT_EQ(control.advanced.target(), nullptr);
    EXPECT_FALSE(palette.visible);
    EXPECT_FALSE(seaRow->settingsPushed);

    // A hidden row opened again, then removed, takes the palette with it.
    seaRow->pushSettings();
    ASSERT_TRUE(palette.visible);
    // Removing the target's row closes the palette as well.
    control.removeRendering(sea);
    EXPECT_EQ(control.advanced.target(), nullptr);
    EXPECT_FALSE(palette.visible);
}

TEST_F(RenderingControlTest, OpacityIsStoredOnlyWhenItChanges)
{
    FakeRow* row = add(sea);
    changes.clear();
    // A null row fails and logs under the name updateCollectionOpacity.
    EXPECT_FALSE(list.opacityCallback(nullptr, 0.2f));
    EXPECT_TRUE(log.contains("updateCollectionOpacity received a null target", "error"));
    // 0.5 equals the stored opacity, so the callback returns false and sends nothing.
    EXPECT_FALSE(list.opacityCallback(row, 0.5f));
    EXPECT_TRUE(changes.empty());

    // A new value is stored, sent as one Opacity code and copied to the row's shown configuration.
    EXPECT_TRUE(list.opacityCallback(row, 0.2f));
    EXPECT_EQ(seaCfg->opacity, 0.2f);
    EXPECT_EQ(codesFor(seaCfg), std::vector<Code>{Code::Opacity});
    EXPECT_EQ(row->shown->opacity, 0.2f);
}

TEST_F(RenderingControlTest, AMovedRowLandsBetweenItsNewNeighbours)
{
    struct Case {
        const char* name;
        std::optional<float> belowZ, aboveZ;
        float expected;
    };
    // Traced results: between 0.25 and 0.75 gives the midpoint 0.5; with only a row below, its
    // zIndex plus 1 (0.5 to 1.5, 6 to 7); with only a row above, 0.5 gives half of it, 0.25, and 0
    // gives -1; with no neighbour, 0.5.
    const Case cases[] = {
        {"between", 0.25f, 0.75f, 0.5f},
        {"top", 0.5f, {}, 1.5f},   // above the row below it, whatever its zIndex
        {"top above a high row", 6.f, {}, 7.f},
        {"bottom", {}, 0.5f, 0.25f},
        {"bottom under zero", {}, 0.f, -1.f},
        {"alone", {}, {}, 0.5f},
    };
    FakeRow* target = add(sea);
    FakeRow* below = add(wind);
    FakeRow* above = add(ozone);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The target starts each case at 42, which no expected result depends on.
        seaCfg->zIndex = 42.f;
        // A missing neighbour is passed as a null row; its zIndex value here is ignored.
        windCfg->zIndex = c.belowZ.value_or(0.f);
        ozoneCfg->zIndex = c.aboveZ.value_or(0.f);
        changes.clear();
        int sorts = list.sorts;
        int updates = target->updates;

        // Each successful move sends one ZIndex code, updates the row once while keeping its
        // label, and sorts the list once.
        EXPECT_TRUE(list.orderCallback(target, c.belowZ ? below : nullptr, c.aboveZ ? above : nullptr));
        EXPECT_EQ(seaCfg->zIndex, c.expected);
        EXPECT_EQ(codesFor(seaCfg), std::vector<Code>{Code::ZIndex});
        EXPECT_EQ(target->updates, updates + 1);
        EXPECT_EQ(target->shown->zIndex, c.expected);
        EXPECT_EQ(target->label, "Label 2/3:0");
        EXPECT_EQ(list.sorts, sorts + 1);
    }
}

TEST_F(RenderingControlTest, AMoveThatCannotBeTakenChangesNothing)
{
    FakeRow* target = add(sea);
    FakeRow* other = add(wind);
    FakeRow stranger;
    seaCfg->zIndex = 0.5f;
    windCfg->zIndex = 0.25f;
    changes.clear();

    // A foreign row in any of the three positions fails and names that position in the log.
    EXPECT_FALSE(list.orderCallback(target, other, &stranger));
    EXPECT_TRUE(log.contains("Could not retrieve rendering configuration associated with \"above\" widget"));
    EXPECT_FALSE(list.orderCallback(target, &stranger, other));
    EXPECT_TRUE(log.contains("Could not retrieve rendering configuration associated with \"below\" widget"));
    EXPECT_FALSE(list.orderCallback(&stranger, other, nullptr));
    EXPECT_TRUE(log.contains("Could not retrieve rendering configuration associated with \"target\" widget"));

    windCfg->zIndex = 0.f;
    ozoneCfg->zIndex = 1.f;
    FakeRow* above = add(ozone);
    changes.clear();
    // 0.5 is already the midpoint of 0 and 1, so the move computes no new index and is refused
    // with no notification and no sort.
    EXPECT_FALSE(list.orderCallback(target, other, above)); // already midway
    EXPECT_TRUE(log.contains("Could not set zindex for 2/3:0", "error"));
    EXPECT_EQ(seaCfg->zIndex, 0.5f);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(list.sorts, 0);
}

TEST_F(RenderingControlTest, ScrollingOnABoundMovesItByAFiftiethOfTheRange)
{
    FakeRow* seaRow = add(sea);
    FakeRow* ozoneRow = add(ozone);
    changes.clear();

    // sea's range is 0 to 100, so one step is 100 / 50 = 2: a positive delta raises min from 0 to
    // 2.
    list.minValueCallback(seaRow, 1.f);
    EXPECT_FLOAT_EQ(seaCfg->min, 2.f);
    // min is put back so that the max step also comes from the 100-wide range: a negative delta
    // lowers max to 98.
    seaCfg->min = 0.f;
    list.maxValueCallback(seaRow, -1.f);
    EXPECT_FLOAT_EQ(seaCfg->max, 98.f);
    EXPECT_EQ(codesFor(seaCfg), (std::vector<Code>{Code::Scale, Code::Scale}));

    // A logarithmic step is the fiftieth of the range in logarithms, added.
    const float logStep = std::exp(0.02f * std::log(1000.f));
    list.maxValueCallback(ozoneRow, 3.f);
    EXPECT_NEAR(ozoneCfg->max, 1000.f + logStep, 1e-3);
    EXPECT_TRUE(ozoneCfg->logScale);
    // A zero delta lowers min just as a negative one does; the new min is 1 - exp(ln(max) / 50),
    // below zero, so logScale is switched off.
    list.minValueCallback(ozoneRow, 0.f); // 1 - 1.15 is no longer a logarithmic range
    EXPECT_NEAR(ozoneCfg->min, 1.f - std::exp(0.02f * std::log(ozoneCfg->max)), 1e-4);
    EXPECT_FALSE(ozoneCfg->logScale);

    // A null row fails here too and is logged under the opacity callback's name.
    list.minValueCallback(nullptr, 1.f);
    EXPECT_TRUE(log.contains("updateCollectionOpacity received a null target", "error"));
}

TEST_F(RenderingControlTest, NewCountsReachEveryRow)
{
    FakeRow* seaRow = add(sea);
    FakeRow* ozoneRow = add(ozone);
    control.model.granuleCounts = {{sea.collection, 4}};
    // Every row reads the new counts: sea's collection gets 4, and ozone's, absent from the map,
    // gets 0.
    control.model.countsChangedCallback();
    EXPECT_EQ(seaRow->granules, 4u);
    EXPECT_EQ(ozoneRow->granules, 0u);
    EXPECT_TRUE(log.contains("update counter for 2/4:0", "debug"));
}

TEST_F(RenderingControlTest, ResetRestoresAllButVisibility)
{
    FakeRow* row = add(sea);
    const RenderingCfg before = *seaCfg;
    row->pushSettings();
    // The palette edits the configuration of the pushed row, seaCfg.
    palette.rangeCallback(1.f, 5.f, true);
    palette.colormapCallback("viridis");
    palette.filteringCallback("bilinear");
    seaCfg->opacity = 0.9f;
    seaCfg->renderMethod = RenderStreamlines;
    changes.clear();

    // Reset brings back the values saved at registration but keeps rendered and the id, then sends
    // one Reset code and refreshes the palette.
    palette.resetCallback();
    EXPECT_EQ(codesFor(seaCfg), std::vector<Code>{Code::Reset});
    EXPECT_TRUE(log.contains("Configuration has been reset", "debug"));
    EXPECT_TRUE(seaCfg->rendered);
    EXPECT_EQ(seaCfg->id, before.id);
    EXPECT_FALSE(seaCfg->logScale);
    EXPECT_EQ(seaCfg->min, 0.f);
    EXPECT_EQ(seaCfg->max, 100.f);
    EXPECT_EQ(seaCfg->colormap, "");
    EXPECT_EQ(seaCfg->interpolation, 0);
    EXPECT_EQ(seaCfg->opacity, 0.5f);
    EXPECT_EQ(seaCfg->renderMethod, RenderRaster);
    EXPECT_EQ(palette.shown->colormap, "") << "the palette shows the restored configuration";

    // A second push toggles the palette closed, so the reset finds no target and logs an error.
    row->pushSettings(); // closed: a reset without target
    palette.resetCallback();
    EXPECT_TRUE(log.contains("Could not reset rendering configuration", "error"));
}

TEST_F(RenderingControlTest, GranuleChangesSkipTheRowsButReachTheEngine)
{
    add(sea);
    log.clear();
    auto granule = std::make_unique<RenderingCfg>();
    granule->id = RenderableId(true, 2, 3, 5, 77, 0);
    RenderingCfg* cfg = granule.get();
    ASSERT_TRUE(control.model.registerCfg(granule.release()));
    int rendering = renderingChanges;
    size_t collections = collectionChanges.size();

    // A granule configuration's notification reaches the change log and a debug line naming its
    // collection variable, but no row, render set or collection change.
    cfg->rendered = true;
    cfg->notify(Code::Rendered);
    EXPECT_EQ(renderingChanges, rendering);
    EXPECT_EQ(collectionChanges.size(), collections);
    EXPECT_EQ(codesFor(cfg), std::vector<Code>{Code::Rendered});
    EXPECT_TRUE(log.contains("Configuration changed for 2/3:0", "debug"));
}
