/*
 * Tests EngineCallbacks on an engine wired through EngineServices with the demo plug-ins, a
 * TickingCatalogue, fake list and timeline views and a one-thread data pool. Clicking a variable
 * in the catalogue drives the rendering control, the timeline coverages and the granule search.
 * Moving the datetime then makes the worker load data, whose display jobs arrive on
 * engine.displayQueue. Further tests cover snapping to the nearest data, the prev/next search
 * needing an index for each source, exclusive selection and user shapes kept as local granules.
 */
#include "app/EngineCallbacks.h"

#include "TickingCatalogue.h"

#include "engine/Engine.h"
#include "engine/FakeRenderingViews.h"
#include "engine/FakeTimelineView.h"
#include "globe/DataSet.h"
#include "runtime/DataScheduler.h"
#include "runtime/ThreadsPool.h"
#include "support/EngineServices.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

constexpr uint64_t kMarch7Noon = 1741348800; // the demo source has data around it
const VariableId kSst{2, 1, 1};              // the demo sea surface temperature

// The engine wired as the application wires it, on the demo plug-ins, with the
// data-driving callbacks installed and a real data worker.
class EngineCallbacksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The demo plug-ins are looked for in the parent directory of the demo plug-in path.
        engine.settings.plugins = std::filesystem::path(VORLANEX_DEMO_PLUGINS).parent_path().string();
        engine.settings.colormaps = colormaps.path();
        services.view.width = 800;
        services.view.height = 600;
        // The view's size and mpp decide which resolution level gets loaded; the first test
        // expects the finest.
        services.view.mpp = 30000.f;
        services.view.maxTexture = 4096;
        services.init(engine);
        callbacks.install(engine);
        ASSERT_TRUE(engine.collectionsControl.init(&engine.metadataMediator, &catalogue));
        engine.renderingControl.init(&list, &engine.colormapManager);
        TimelineCfg timelineCfg;
        timelineCfg.minYear = 2000;
        timelineCfg.maxYear = 2100;
        engine.timeline.init(&timelineView, timelineCfg);
        // One worker thread; TearDown stops it before the engine shuts down.
        ASSERT_TRUE(pool.init(1, &scheduler));
        engine.dataPool = &pool;
        engine.sourcesControl.addSource("embedded");
    }
    void TearDown() override
    {
        pool.stop();
        engine.shutdown();
    }

    LogCapture log;
    TempDir colormaps;
    EngineServices services;
    TickingCatalogue catalogue;
    FakeListView list;
    FakeTimelineView timelineView;
    Engine engine;
    EngineCallbacks callbacks;
    DataScheduler scheduler;
    ThreadsPool pool; // ends before the engine
};

} // namespace

TEST_F(EngineCallbacksTest, TickingAVariableOnADayWithDataShowsIt)
{
    ASSERT_TRUE(catalogue.listed.count(kSst));
    catalogue.click(kSst, true, false);
    // A tick adds one rendering widget, marks the collection rendered and gives it a timeline
    // coverage before any datetime is set.
    ASSERT_EQ(engine.renderingControl.widgets().size(), 1u);
    EXPECT_EQ(engine.renderingControl.model.renderedCollections, std::set<CollectionId>{kSst.collection});
    EXPECT_EQ(engine.timeline.model.coverages.count(kSst.collection), 1u);

    // Setting the datetime runs the granule search right away: one granule of the demo collection
    // covers it.
    engine.timeline.model.setDatetime(kMarch7Noon, false);
    const auto& granules = engine.renderedGranules[kSst.collection];
    ASSERT_EQ(granules.size(), 1u);
    // The id that granule's renderable is expected to carry, built from kSst's numbers and the
    // granule's source and id.
    const RenderableId expected(true, 2, 1, granules[0].sourceId, granules[0].granuleId, 1);
    const float finest = granules[0].resolutions.at(0).resolution;

    bool renderSet = false;
    bool pruned = false;
    std::shared_ptr<DataSet> loaded;
    // Jobs come from the worker thread, so the queue is polled every 5 ms for up to 20 s until the
    // SetData for that id arrives.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!loaded && std::chrono::steady_clock::now() < deadline) {
        DisplayJob job;
        if (!engine.displayQueue.tryPop(job)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // The render set and the prune must both name the granule before its data arrive, since
        // the loop ends at the SetData.
        if (job.kind == DisplayJobKind::SetRenderSet && job.renderSet.count(expected))
            renderSet = true;
        else if (job.kind == DisplayJobKind::Prune && job.renderSet.count(expected))
            pruned = true;
        else if (job.kind == DisplayJobKind::SetData && job.renderableId == expected)
            loaded = job.dataSet;
    }
    EXPECT_TRUE(renderSet);
    EXPECT_TRUE(pruned);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->resolution, finest); // 2048 pixels wide: the screen covers half the globe
    EXPECT_EQ(engine.requestedUris.at(expected), granules[0].resolutions[0].uri);
}

TEST_F(EngineCallbacksTest, NearestDataPicksTheCloserSide)
{
    catalogue.click(kSst, true, false);
    uint64_t previous = 0;
    uint64_t next = 0;
    ASSERT_TRUE(engine.metadataMediator.searchPrevNext(kMarch7Noon, {kSst.collection}, previous, next, 1));
    ASSERT_LT(previous, next);

    // One second past the previous data time is nearer that side, so t snaps to it; one second
    // before the next data time does the reverse.
    uint64_t t = previous + 1; // nearer the previous data
    callbacks.nearestData(t);
    EXPECT_EQ(t, previous);
    t = next - 1; // nearer the next data
    callbacks.nearestData(t);
    EXPECT_EQ(t, next);
}

TEST_F(EngineCallbacksTest, ClosestBoundNeedsAnIndexForEverySource)
{
    engine.renderingControl.model.renderedCollections = {{9, 1}};
    uint64_t t = kMarch7Noon;
    // Source 9 has no index, so t is left as it was and an error is logged. With the demo
    // collection, the index of source 2 is found and the new t is logged as the closest bound.
    callbacks.onSearchPrevNext(t);
    EXPECT_EQ(t, kMarch7Noon);
    EXPECT_TRUE(log.contains("Could not find a suitable index plugin for source 9", "error"));

    engine.renderingControl.model.renderedCollections = {kSst.collection};
    log.clear();
    callbacks.onSearchPrevNext(t);
    EXPECT_TRUE(log.contains("Index found for source 2"));
    EXPECT_TRUE(log.contains(fmt::format("closest bound: {}", t)));
}

TEST_F(EngineCallbacksTest, ExclusiveSelectionKeepsOneRendering)
{
    const VariableId wind{2, 2, 1};
    catalogue.click(kSst, true, false);
    catalogue.click(wind, true, false);
    ASSERT_EQ(engine.renderingControl.widgets().size(), 2u);
    // The third argument is the exclusive flag: only wind's widget remains.
    catalogue.click(wind, true, true); // shift-click: wind alone
    EXPECT_EQ(engine.renderingControl.widgets().size(), 1u);
    EXPECT_EQ(engine.renderingControl.widgets().count(wind), 1u);
}

// A finished shape is a granule of its local collection for the half-day
// either side of the timeline's datetime, until it is deleted.
TEST_F(EngineCallbacksTest, UserShapesComeAndGoAsLocalGranules)
{
    engine.timeline.model.setDatetime(kMarch7Noon, false);
    const RenderableId shape(true, 1, 1, 1, 7, 0);
    callbacks.onUserShapeAdded(shape);
    GranuleMetadata held;
    ASSERT_TRUE(engine.localIndex.index.getGranule(7, held));
    // The data id is derived from the shape's id and also serves as the uri of its only resolution
    // level.
    EXPECT_EQ(held.dataId, "usershape_1/1/7:0");
    EXPECT_EQ(held.collectionId, 1u);
    // Twelve hours either side in milliseconds: 43200000 ms is 43200 s.
    EXPECT_EQ(held.start, kMarch7Noon * 1000 - 43200000);
    EXPECT_EQ(held.stop, kMarch7Noon * 1000 + 43200000);
    ASSERT_EQ(held.resolutions.size(), 1u);
    EXPECT_EQ(held.resolutions[0].uri, held.dataId);
    EXPECT_EQ(held.resolutions[0].resolution, 10000000.f);

    callbacks.onUserShapeRemoved(shape);
    EXPECT_FALSE(engine.localIndex.index.getGranule(7, held));
    // A shape the index never held changes nothing.
    callbacks.onUserShapeRemoved(RenderableId(true, 1, 2, 1, 99, 0));
    // Removing an unknown shape only logs the question once; the index stays empty.
    EXPECT_EQ(engine.localIndex.index.size(), 0u);
    EXPECT_EQ(log.count("Shall we remove the user shape? usershape_1/2/99:0"), 1u);
}
