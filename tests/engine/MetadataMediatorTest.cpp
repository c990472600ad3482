/*
 * Tests MetadataMediator against a local user-generated index (source 1), an in-memory metadata
 * store and a second source "remote" (source 2) whose index, datastream and catalogue are fakes
 * installed in the sources model. Each test drives one mediator query, such as a granule search, a
 * previous/next search, a collection or variable configuration fetch or a coverage read. It then
 * checks the return value, the outputs, what the fakes were asked and the captured log lines.
 * Configurations the mediator registers pass through the fixture's callback, which keeps them and
 * can refuse one variable id.
 */
#include "FakeConnectors.h"

#include "engine/DummyMetadataStore.h"
#include "engine/MetadataMediator.h"
#include "engine/SourcesControl.h"
#include "engine/UserGenerated.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

constexpr uint64_t kNow = 1000000;

// Builds a granule whose start and stop are the given values times 1000; for example, granule(1,
// 0, 10, "a") spans 0 to 10000.
GranuleMetadata granule(uint32_t collection, uint64_t startS, uint64_t stopS, const std::string& dataId)
{
    GranuleMetadata out;
    out.collectionId = collection;
    out.dataId = dataId;
    out.start = startS * 1000;
    out.stop = stopS * 1000;
    // Gives the granule one resolution named after the data id plus ".nc"; the search's debug line
    // reports that name, as in " *> Granule found: a.nc".
    out.resolutions.push_back(IDFDescriptor{dataId + ".nc", 4, 2, {}, 100.f, 0});
    return out;
}

class MetadataMediatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The mediator keeps pointers to the store, the sources model and the local index; these
        // members are declared before it, so they are destroyed after it.
        mediator.init(&store, &sources.model, &local);
        // Takes ownership of each accepted configuration; returning false for the variable id held
        // in refuseVariable lets a test stop registration partway.
        mediator.registrationCallback = [this](RenderingCfg* cfg) {
            if (refuseVariable == cfg->id.variableId)
                return false;
            registered.emplace_back(cfg);
            return true;
        };
        // Source 2, "remote", served by fakes.
        index = install(sources.model.indexes(), new FakeIndex("remote"));
        install(sources.model.datastreams(), new FakeDatastream("remote"));
        catalogue = install(sources.model.catalogues(), new FakeCatalogue("remote"));
        sources.addSource("remote");
    }

    SourcesControl sources;
    LogCapture log;
    DummyMetadataStore store;
    UserGenerated local;
    MetadataMediator mediator;
    FakeIndex* index = nullptr;
    FakeCatalogue* catalogue = nullptr;
    std::vector<std::unique_ptr<RenderingCfg>> registered;
    // Compared with each configuration's variable id, so a test must set it before the first
    // configuration fetch.
    uint32_t refuseVariable = 0;
};

} // namespace

TEST_F(MetadataMediatorTest, PreviousAndNextAreTheNearestOverAllSources)
{
    GranuleMetadata before = granule(1, kNow - 110, kNow - 90, "local-before");
    GranuleMetadata after = granule(1, kNow + 290, kNow + 310, "local-after");
    local.index.addGranule(before);
    local.index.addGranule(after);
    // The fake remote index answers with fixed distances from the queried time, so the expected
    // results are kNow - 40 and kNow + 30.
    index->previousDistance = 40;
    index->nextDistance = 30;

    uint64_t previous = 0, next = 0;
    EXPECT_TRUE(mediator.searchPrevNext(kNow, {{1, 1}, {2, 7}}, previous, next, 0));
    EXPECT_EQ(previous, kNow - 40);
    EXPECT_EQ(next, kNow + 30);

    // With both distances at zero, the nearest previous and next times are the queried time
    // itself.
    index->previousDistance = index->nextDistance = 0;
    EXPECT_TRUE(mediator.searchPrevNext(kNow, {{2, 7}}, previous, next, 0));
    EXPECT_EQ(previous, kNow);
    EXPECT_EQ(next, kNow);
}

TEST_F(MetadataMediatorTest, ASourceWithoutIndexEndsTheSearch)
{
    GranuleMetadata mine = granule(1, kNow - 10, kNow + 10, "mine");
    local.index.addGranule(mine);

    MetadataMediator::GranulesByCollection result;
    // Source 9 has no index, so the call returns false, yet the granule already found in source 1
    // stays in the result.
    EXPECT_FALSE(mediator.searchGranules(kNow, kNow - 100, kNow + 100, {{{1, 1}, false}, {{9, 1}, false}}, 0.f, result));
    EXPECT_TRUE(log.contains("Could not find a suitable index plugin for source 9", "error"));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result.at({1, 1}).front().sourceId, 1u);

    index->previousDistance = 5;
    uint64_t previous = 0, next = 0;
    // The source without an index makes the call return false and leaves both outputs at kNow, not
    // kNow - 5 from the remote index.
    EXPECT_FALSE(mediator.searchPrevNext(kNow, {{2, 7}, {9, 1}}, previous, next, 0));
    EXPECT_EQ(previous, kNow);
    EXPECT_EQ(next, kNow);
}

TEST_F(MetadataMediatorTest, GranulesAreGroupedUnderTheirSourceAndCollection)
{
    MetadataMediator::GranulesByCollection result;
    // An index with no granules makes the search return false and adds no key to the result.
    EXPECT_FALSE(mediator.searchGranules(kNow, 0, kNow, {{{2, 7}, false}}, 0.f, result));
    EXPECT_TRUE(result.empty());

    index->granules = {granule(7, 0, 10, "a")};
    GranuleMetadata uneven = granule(7, 0, 10, "uneven");
    // This second granule has a 2x2 grid with no ground control points, so the mediator refuses
    // and logs it; only "a" remains under {2, 7}.
    uneven.granuleId = 99;
    uneven.resolutions[0].grid.nx = 2;
    uneven.resolutions[0].grid.ny = 2;
    index->granules.push_back(uneven);
    // Collection 8 gets no key because no granule belongs to it; the 2.5 spatial constraint is
    // passed through to the index query.
    EXPECT_TRUE(mediator.searchGranules(kNow, 0, kNow, {{{2, 7}, false}, {{2, 8}, true}, {{2, 7}, true}}, 2.5f, result));
    ASSERT_EQ(result.size(), 1u);
    ASSERT_EQ(result.at({2, 7}).size(), 1u);
    EXPECT_EQ(result.at({2, 7}).front().sourceId, 2u);
    EXPECT_TRUE(log.contains(" *> Granule found: a.nc", "debug"));
    EXPECT_TRUE(log.contains("Granule 99 of source 2 refused: resolution 0 has 0 ground control points for a 2x2 grid",
                             "error"));
    // A collection asked twice keeps its last flag.
    EXPECT_EQ(index->query.requested, (std::map<uint32_t, bool>{{7, true}, {8, true}}));
    EXPECT_EQ(index->query.spatialConstraint, 2.5f);
}

TEST_F(MetadataMediatorTest, ACatalogueCollectionIsFetchedOnceAndRegistered)
{
    CollectionCfg cfg;
    // The second call must be answered without the catalogue, so collectionCalls stays at 1; the
    // first call registers the three variables' rendering configurations.
    ASSERT_TRUE(mediator.getCollectionCfg({2, 7}, cfg));
    ASSERT_TRUE(mediator.getCollectionCfg({2, 7}, cfg));
    EXPECT_EQ(cfg.label, "Sea");
    EXPECT_EQ(catalogue->collectionCalls, 1);
    ASSERT_EQ(registered.size(), 3u);
    EXPECT_EQ(registered[0]->id.collectionSourceId, 2u);
    EXPECT_TRUE(log.contains("Collection: Sea x:false y:false c:false #v:3", "debug"));

    VariableCfg variable;
    EXPECT_TRUE(mediator.getVariableCfg({2, 7}, 2, variable));
    EXPECT_EQ(variable.label, "Temperature");
    // Variable 9 is not in collection 7's configuration, so the lookup fails and logs an error.
    EXPECT_FALSE(mediator.getVariableCfg({2, 7}, 9, variable));
    EXPECT_TRUE(log.contains("No configuration for variable 9 in 2/7", "error"));
    // The catalogue cannot give collection 8, so the fetch fails with an error.
    EXPECT_FALSE(mediator.getCollectionCfg({2, 8}, cfg));
    EXPECT_TRUE(log.contains("Could not get collection 8 configuration from catalogue", "error"));

    log.clear();
    // For source 1, an unknown collection fails silently with no log line, while a variable lookup
    // in it logs an error.
    EXPECT_FALSE(mediator.getCollectionCfg({1, 99}, cfg));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(mediator.getVariableCfg({1, 99}, 1, variable));
    EXPECT_TRUE(log.contains("Could not retrieve collection cfg associated with the variable", "error"));
}

TEST_F(MetadataMediatorTest, ARefusedConfigurationEndsTheRegistration)
{
    // Refusing variable 2 stops registration after variable 1, so variable 3 is never handed on,
    // yet the collection configuration is still stored.
    refuseVariable = 2;
    CollectionCfg cfg;
    ASSERT_TRUE(mediator.getCollectionCfg({2, 7}, cfg));
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0]->id.variableId, 1u);
    EXPECT_TRUE(log.contains("Error while registering collection rendering cfg", "error"));
    EXPECT_TRUE(store.getCollection({2, 7}, cfg));

    // A collection already stored hands nothing on.
    std::vector<RenderingCfg*> more{new RenderingCfg()};
    // The collection is already in the store, so none of more reaches the callback and registered
    // keeps its single entry.
    mediator.registerCollection({2, 7}, cfg, more);
    EXPECT_EQ(registered.size(), 1u);
}

TEST_F(MetadataMediatorTest, CoverageComesFromTheSourcesIndex)
{
    GranuleMetadata day = granule(1, 1577880000, 1577883600, "noon"); // 2020-01-01 12:00
    local.index.addGranule(day);
    EventsCoverage coverage;
    // Coverage of a source-1 collection comes from the local index, so getDays for January 2020
    // lists only day 1.
    EXPECT_TRUE(mediator.getDataCoverage({1, 1}, coverage));
    std::vector<uint8_t> days;
    EXPECT_TRUE(coverage.getDays(2020, 1, days));
    EXPECT_EQ(days, std::vector<uint8_t>{1});

    // With covered false, the fake remote index reports no coverage and the mediator logs the
    // failure.
    index->covered = false;
    EXPECT_FALSE(mediator.getDataCoverage({2, 7}, coverage));
    EXPECT_TRUE(log.contains("Could not retrieve data coverage from source 2", "error"));
    // Source 9 is unknown, so no coverage can be read.
    EXPECT_FALSE(mediator.getDataCoverage({9, 7}, coverage));

    std::map<uint32_t, std::set<CollectionId>> groups{{1, {{1, 4}}}};
    // groupBySource adds each collection to its source id's set and keeps what groups already
    // held, so {1, 4} stays beside {1, 1}.
    MetadataMediator::groupBySource({{2, 7}, {1, 1}, {2, 3}}, groups);
    EXPECT_EQ(groups, (std::map<uint32_t, std::set<CollectionId>>{{1, {{1, 1}, {1, 4}}}, {2, {{2, 3}, {2, 7}}}}));
}
