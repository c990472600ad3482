/*
 * Exercises getBounds, renderedCollectionsChanged and dumpCollection, judging them by captured log
 * lines, the engine's renderedGranules, the timeline model's coverages and the number of display
 * jobs each call queues. The fixture registers two source-1 collections and fixes the timeline
 * window, then drains the display queue and clears the log, so every test counts only its own jobs
 * and lines. queued() empties the queue as it counts, so each call sees just the jobs queued since
 * the call before.
 */
#include "app/AssemblyHelpers.h"

#include "engine/CollectionDump.h"
#include "engine/Engine.h"
#include "support/EngineServices.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

// Both live on source 1 and are registered in SetUp; only kSea gets a label and mustBeCurrent.
const CollectionId kSea{1, 10};
const CollectionId kLand{1, 11};
const CollectionId kUnknown{9, 1}; // no index serves source 9

// An engine on local collections only; the timeline at noon of a day, with a
// time frame of a day before and an hour after.
class AssemblyHelpersTest : public ::testing::Test {
protected:
    static constexpr uint64_t kNoon = 1741348800; // 2025-03-07 12:00

    void SetUp() override
    {
        engine.settings.plugins = dir.path();
        engine.settings.colormaps = dir.path();
        services.init(engine);
        CollectionCfg sea;
        sea.label = "Sea";
        sea.mustBeCurrent = true;
        engine.metadataMediator.registerCollection(kSea, sea, {});
        engine.metadataMediator.registerCollection(kLand, CollectionCfg{}, {});
        TimelineModel& model = engine.timeline.model;
        model.setBounds(0, 4102444800);
        model.setDatetime(kNoon, false);
        // A day back and an hour ahead of kNoon: the same arguments getBounds later logs as
        // "getBounds <kNoon> 86400 3600".
        model.setTimeframe(86400, 3600);
        model.onCoverageChanged = [this] { ++coverageChanges; };
        // Setting the model up may already queue jobs and write lines; draining and clearing here
        // keeps them out of each test's counts.
        engine.displayQueue.drain();
        log.clear();
    }

    // Pops every pending display job, so a second call counts only what was queued after the
    // first.
    size_t queued()
    {
        size_t count = 0;
        DisplayJob job;
        while (engine.displayQueue.tryPop(job))
            ++count;
        return count;
    }

    LogCapture log;
    TempDir dir;
    EngineServices services;
    Engine engine;
    int coverageChanges = 0;
};

} // namespace

TEST_F(AssemblyHelpersTest, GetBoundsSearchesTheWindowAndUpdatesTheRenderSet)
{
    engine.renderedGranules[kSea] = {GranuleMetadata{}}; // replaced by the search
    getBounds(engine);
    EXPECT_TRUE(log.contains(fmt::format("getBounds {} 86400 3600", kNoon)));
    EXPECT_TRUE(log.contains("0 granules found"));
    EXPECT_TRUE(engine.renderedGranules.empty());
    EXPECT_EQ(queued(), 2u); // the render set and the prune

    GranuleMetadata local;
    local.sourceId = 1;
    local.collectionId = kSea.collectionId;
    local.dataId = "sea-day";
    // Times are in milliseconds: an hour either side of kNoon, inside the search window of a day
    // before and an hour after.
    local.start = (kNoon - 3600) * 1000;
    local.stop = (kNoon + 3600) * 1000;
    local.resolutions.resize(1);
    local.resolutions[0].uri = "sea/day";
    ASSERT_TRUE(engine.localIndex.index.addGranule(local));
    // kLand is rendered too but holds no granule, so it gets no entry and renderedGranules keeps
    // size 1.
    engine.renderingControl.model.renderedCollections = {kSea, kLand};
    getBounds(engine);
    EXPECT_TRUE(log.contains("1 granules found"));
    EXPECT_TRUE(log.contains(fmt::format("  ==|> 1/10/{} sea/day", local.granuleId)));
    ASSERT_EQ(engine.renderedGranules.size(), 1u);
    EXPECT_EQ(engine.renderedGranules.at(kSea).size(), 1u);
    EXPECT_EQ(queued(), 2u);
}

TEST_F(AssemblyHelpersTest, GetBoundsStopsAtACollectionWithoutConfiguration)
{
    engine.renderedGranules[kSea] = {GranuleMetadata{}};
    // Collection 1/99 was never registered: the search stops with an error before touching
    // renderedGranules, so the placeholder stays and no job is queued.
    engine.renderingControl.model.renderedCollections = {kSea, {1, 99}};
    getBounds(engine);
    EXPECT_TRUE(log.contains("Could not retrieve configuration for collection 1/99", "error"));
    EXPECT_EQ(engine.renderedGranules.size(), 1u);
    EXPECT_EQ(queued(), 0u);
}

TEST_F(AssemblyHelpersTest, RenderedCollectionsChangedWithNothingStillReapplies)
{
    TimelineModel& model = engine.timeline.model;
    // Stale values that the reapplication must overwrite with kNoon.
    model.previousData = model.nextData = 7;
    model.nearestMode = true;
    // Empty added and removed lists still return true, reset both neighbouring data times, clear
    // nearestPending and rerun getBounds, but fire no coverage callback.
    EXPECT_TRUE(renderedCollectionsChanged({}, {}, engine));
    EXPECT_TRUE(log.contains("Rendred collections changed: -0 +0", "debug"));
    EXPECT_EQ(coverageChanges, 0);
    EXPECT_EQ(model.previousData, kNoon);
    EXPECT_EQ(model.nextData, kNoon);
    EXPECT_FALSE(model.nearestPending);
    EXPECT_TRUE(log.contains("Update timeline model"));
    EXPECT_TRUE(log.contains(fmt::format("getBounds {} 86400 3600", kNoon)));
}

TEST_F(AssemblyHelpersTest, CoveragesFollowTheRenderedCollections)
{
    TimelineModel& model = engine.timeline.model;
    engine.renderingControl.model.renderedCollections = {kSea};
    // The first list gains a coverage and the second loses one; each call here fires
    // onCoverageChanged once, even when the removed collection never had a coverage.
    EXPECT_TRUE(renderedCollectionsChanged({kSea}, {kLand}, engine)); // kLand never had a coverage
    EXPECT_EQ(coverageChanges, 1);
    EXPECT_EQ(model.coverages.count(kSea), 1u);

    engine.renderingControl.model.renderedCollections = {kSea, kLand};
    EXPECT_TRUE(renderedCollectionsChanged({kLand}, {}, engine));
    EXPECT_EQ(coverageChanges, 2);

    engine.renderingControl.model.renderedCollections = {kLand};
    EXPECT_TRUE(renderedCollectionsChanged({}, {kSea}, engine));
    EXPECT_EQ(coverageChanges, 3);
    EXPECT_EQ(model.coverages.count(kSea), 0u);
}

TEST_F(AssemblyHelpersTest, UnreadableCoverageStopsAfterTheRemovals)
{
    TimelineModel& model = engine.timeline.model;
    model.coverages[kSea] = EventsCoverage{};
    // The removal of kSea is applied first, emptying the coverages and firing the callback once;
    // reading kUnknown's coverage then fails, so the call returns false without updating the
    // timeline model or queuing any job.
    EXPECT_FALSE(renderedCollectionsChanged({kUnknown}, {kSea}, engine));
    EXPECT_TRUE(log.contains("Could not retrieve data coverage", "error"));
    EXPECT_TRUE(model.coverages.empty());
    EXPECT_EQ(coverageChanges, 1);
    EXPECT_FALSE(log.contains("Update timeline model"));
    EXPECT_EQ(queued(), 0u);
}

namespace {

// Every line is a debug line from Main. Tags come out ordered by key and fields sorted (u before
// v, though given as v, u), variables by index; the header shows xSeamless as x, mustBeCurrent as
// c and the number of variables after #v.
TEST(DumpCollectionTest, WritesTheCollectionItsTagsAndEachVariableWithItsFieldsAndTagsInOrder)
{
    LogCapture log;
    CollectionCfg cfg;
    cfg.label = "Winds";
    cfg.xSeamless = true;
    cfg.mustBeCurrent = true;
    cfg.tags = {{"platform", "model"}, {"institution", "demo"}};
    cfg.variables[2].label = "Barbs";
    cfg.variables[2].renderMethod = 2;
    cfg.variables[2].fields = {"v", "u"};
    cfg.variables[2].tags = {{"units", "m/s"}};
    cfg.variables[0].label = "Speed";
    dumpCollection(cfg);

    std::vector<std::string> lines;
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.level, "debug");
        EXPECT_EQ(line.source, "Main");
        lines.push_back(line.message);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Collection: Winds x:true y:false c:true #v:2", " #institution demo",
                                               " #platform model", " * Variable[0]: Speed [0]",
                                               " * Variable[2]: Barbs [2]", "   - u", "   - v", "   #units m/s"}));
}

} // namespace
