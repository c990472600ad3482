// Browsing day after day through a demo variable with a data store of a small
// budget: what it holds stays bounded, and a day dropped on the way is loaded
// again when the user comes back to it.

#include "app/EngineCallbacks.h"

#include "TickingCatalogue.h"

#include "engine/DummyMetadataStore.h"
#include "engine/Engine.h"
#include "engine/FakeRenderingViews.h"
#include "engine/FakeTimelineView.h"
#include "engine/InMemoryDataStore.h"
#include "engine/PluginsLoaderImpl.h"
#include "runtime/DataLoadingJob.h"
#include "runtime/DataScheduler.h"
#include "runtime/ThreadsPool.h"
#include "support/EngineServices.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

constexpr uint64_t kJanuary1Noon = 1735732800; // 2025, where the demo data start
constexpr uint64_t kDay = 86400;
const VariableId kSst{2, 1, 1};
// The demo sea surface temperature at 720 x 360 floats, the level the view
// below asks for.
constexpr size_t kGranuleBytes = 720 * 360 * 4;
constexpr size_t kBudget = 3 * kGranuleBytes + kGranuleBytes / 2;

class DataBudgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.settings.plugins = std::filesystem::path(VORLANEX_DEMO_PLUGINS).parent_path().string();
        engine.settings.colormaps = colormaps.path();
        engine.settings.minGranuleScreenEstate = 0.05f;
        view.width = 800;
        view.height = 600;
        view.mpp = 60000.f;
        engine.init(&view, &metadata, &store, &loader, nullptr);
        callbacks.install(engine);
        ASSERT_TRUE(engine.collectionsControl.init(&engine.metadataMediator, &catalogue));
        engine.renderingControl.init(&list, &engine.colormapManager);
        TimelineCfg timelineCfg;
        timelineCfg.minYear = 2000;
        timelineCfg.maxYear = 2100;
        engine.timeline.init(&timelineView, timelineCfg);
        ASSERT_TRUE(pool.init(1, &scheduler));
        engine.dataPool = &pool;
        engine.sourcesControl.addSource("embedded");
    }
    void TearDown() override
    {
        pool.stop();
        engine.shutdown();
    }

    // Waits until the data worker has run every job given so far, then takes
    // what it handed the main thread; true when one shows the day's granule.
    bool settle(uint64_t day)
    {
        std::promise<void> done;
        DataLoadingJob marker("loadData", [&done](const std::string&) { done.set_value(); });
        std::string id;
        EXPECT_TRUE(pool.addJob(marker, id));
        EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
        bool shown = false;
        DisplayJob job;
        while (engine.displayQueue.tryPop(job)) {
            if (job.kind == DisplayJobKind::SetData && job.dataSet)
                shown = shown || uris[day] == engine.requestedUris[job.renderableId];
        }
        return shown;
    }

    // Moves the timeline to noon of a day; false when the day has no data.
    bool browse(uint64_t day)
    {
        engine.timeline.model.setDatetime(kJanuary1Noon + day * kDay, false);
        const auto& granules = engine.renderedGranules[kSst.collection];
        if (granules.empty())
            return false;
        const RenderableId id(true, 2, 1, granules[0].sourceId, granules[0].granuleId, 1);
        uris[day] = engine.requestedUris[id];
        return true;
    }

    LogCapture log;
    TempDir colormaps;
    FakeMapView view;
    DummyMetadataStore metadata;
    InMemoryDataStore store{kBudget};
    PluginsLoaderImpl loader;
    TickingCatalogue catalogue;
    FakeListView list;
    FakeTimelineView timelineView;
    Engine engine;
    EngineCallbacks callbacks;
    DataScheduler scheduler;
    ThreadsPool pool; // ends before the engine
    std::map<uint64_t, std::string> uris; // day -> the data key loaded for it
};

} // namespace

TEST_F(DataBudgetTest, BrowsingManyDaysHoldsNoMoreThanTheBudgetAndTheDayShown)
{
    catalogue.click(kSst, true, false);
    size_t daysLoaded = 0;
    for (uint64_t day = 0; day < 40; ++day) {
        if (!browse(day))
            continue;
        EXPECT_TRUE(settle(day)) << "day " << day;
        ++daysLoaded;
        EXPECT_LE(store.heldBytes(), kBudget) << "day " << day;
    }
    ASSERT_GE(daysLoaded, 20u);
    size_t dropped = 0;
    for (const auto& line : log.lines())
        dropped += line.message.rfind("Dropped the values of embedded/1/", 0) == 0 ? 1 : 0;
    EXPECT_GE(dropped, daysLoaded - 3) << "all but the three days that fit the budget made room";

    // Unticked, nothing is shown: what is held goes back within the budget.
    catalogue.click(kSst, false, false);
    EXPECT_LE(store.heldBytes(), kBudget);

    // The first day was dropped long ago: coming back to it loads it again.
    ASSERT_EQ(uris.count(0), 1u);
    EXPECT_FALSE(store.hasData(uris[0], "sst"));
    catalogue.click(kSst, true, false);
    ASSERT_TRUE(browse(0));
    EXPECT_TRUE(settle(0));
    EXPECT_TRUE(store.hasData(uris[0], "sst"));
}
