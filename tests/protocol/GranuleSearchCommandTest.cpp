/*
 * Tests searchGranules, which reads a SearchGranules payload (current time, window start and stop,
 * a spatial value and collection ids) and answers with a GranuleListResult of the matching
 * granules. SetUp registers local collections 1/3 and 1/4, with 1/4 set to mustBeCurrent. It then
 * installs fake index, datastream and catalogue plug-ins named "remote" and adds a source that
 * must get id 2. Tests add granules to the local index or set the fake index's granules. They
 * build the payload with search and read the reply's data ids, in order, with found, which also
 * records ok and size.
 */
#include "EngineCommandFixture.h"
#include "engine/FakeConnectors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

// Granule times are given in these seconds. granule stores them times 1000, as the reply's start
// of (kNow - 10) * 1000 shows.
constexpr uint64_t kNow = 1000000; // seconds

GranuleMetadata granule(uint32_t collection, uint64_t startS, uint64_t stopS, const std::string& dataId)
{
    GranuleMetadata out;
    out.collectionId = collection;
    out.dataId = dataId;
    out.start = startS * 1000;
    out.stop = stopS * 1000;
    IDFDescriptor resolution;
    // One resolution whose uri is the data id plus ".nc", so "full" becomes "full.nc".
    resolution.uri = dataId + ".nc";
    out.resolutions.push_back(resolution);
    return out;
}

// Local collections 1/3 (any granule of the window) and 1/4 (only granules
// covering the current datetime), and plug-in source 2 whose catalogue knows
// collection 7.
class GranuleSearchCommandTest : public EngineCommandFixture {
protected:
    void SetUp() override
    {
        EngineCommandFixture::SetUp();
        CollectionCfg collection;
        collection.label = "Pushed";
        services.metadata.addCollection({1, 3}, collection, {});
        // The same configuration is reused, now with mustBeCurrent, for 1/4, which then lists only
        // granules that cover the current time.
        collection.mustBeCurrent = true;
        services.metadata.addCollection({1, 4}, collection, {});

        auto& sources = engine.sourcesControl.model;
        // The fake index is kept so tests can set its granules and read which collections it was
        // asked for. The source added after the installs must come out as id 2, which search then
        // uses as {2, 7}.
        remote = install(sources.indexes(), new FakeIndex("remote"));
        install(sources.datastreams(), new FakeDatastream("remote"));
        install(sources.catalogues(), new FakeCatalogue("remote"));
        uint32_t id = 0;
        ASSERT_TRUE(sources.addSource("remote", id));
        ASSERT_EQ(id, 2u);
    }

    void add(GranuleMetadata metadata) { ASSERT_TRUE(engine.localIndex.index.addGranule(metadata)); }

    const API::SearchGranules* search(const std::vector<API::CollectionId>& collections, uint64_t current = kNow,
                                      uint64_t start = kNow - 100, uint64_t stop = kNow + 100)
    {
        // 2.5 is the spatial value, logged as "@2.5". The defaults give a window of kNow - 100 to
        // kNow + 100 around a current time of kNow.
        return payload(API::CreateSearchGranulesDirect(request, current, start, stop, 2.5f, &collections));
    }

    // The data identifiers of the reply, in order; empty after a failure.
    std::vector<std::string> found(const API::SearchGranules* query)
    {
        flatbuffers::FlatBufferBuilder out(1024);
        const uint8_t* data = grunt.searchGranules(out, query, size, ok);
        std::vector<std::string> ids;
        // A failed search must give no data and a size of 0 as well as ok false.
        if (!ok) {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(size, 0u);
            return ids;
        }
        auto result = replyAs<API::GranuleListResult>(data, size);
        if (result == nullptr || result->granules() == nullptr) {
            ADD_FAILURE() << "no granules vector";
            return ids;
        }
        for (const auto* granule : *result->granules())
            ids.push_back(granule->dataId()->str());
        return ids;
    }

    FakeIndex* remote = nullptr;
};

} // namespace

TEST_F(GranuleSearchCommandTest, ListsTheGranulesOfEachRequestedCollectionOnce)
{
    add(granule(3, kNow - 50, kNow - 40, "past"));
    add(granule(3, kNow - 10, kNow + 10, "now"));
    add(granule(3, kNow + 500, kNow + 600, "later"));
    add(granule(4, kNow - 60, kNow - 55, "past-4"));
    add(granule(4, kNow - 5, kNow + 5, "now-4"));
    remote->granules = {granule(7, kNow, kNow + 1, "remote")};

    struct Case {
        std::vector<API::CollectionId> collections;
        std::vector<std::string> expected;
    };
    // "later" starts past kNow + 100 and is left out. A collection asked for twice is listed once.
    // Local granules come before the remote one even when {2, 7} is asked for first. For 1/4,
    // "past-4" is left out because it ends before kNow.
    const Case cases[] = {
        {{}, {}},
        {{{1, 3}}, {"past", "now"}},
        {{{1, 3}, {1, 3}}, {"past", "now"}},
        {{{1, 4}}, {"now-4"}}, // the collection's configuration wants the current granules only
        {{{2, 7}, {1, 3}}, {"past", "now", "remote"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(found(search(c.collections)), c.expected) << c.collections.size();
        EXPECT_TRUE(ok);
    }
    EXPECT_TRUE(log.contains("Search with time constraints: [999900 < 1000000\u00a0< 1000100]", "debug"));
    EXPECT_TRUE(log.contains("Search with spatial constraints: @2.5"));
    EXPECT_TRUE(remote->query.requested.count(7));
}

TEST_F(GranuleSearchCommandTest, AnUnknownCollectionFailsTheWholeSearch)
{
    add(granule(3, kNow - 10, kNow + 10, "now"));
    remote->granules = {granule(7, kNow, kNow + 1, "remote")};
    // The unknown 1/99 fails the whole search before any plug-in is asked, even though 1/3 and 2/7
    // are known.
    EXPECT_TRUE(found(search({{1, 3}, {1, 99}, {2, 7}})).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.contains("Failed to retrieve collection configuration for 1/99", "error"));
    EXPECT_TRUE(remote->query.requested.empty()); // nothing searched

    // Source 5 was never added, so this fails too.
    EXPECT_TRUE(found(search({{5, 1}})).empty());
    EXPECT_FALSE(ok);

    // A payload with no collections vector fails, and so does a null query.
    EXPECT_TRUE(found(payload(API::CreateSearchGranules(request, kNow, 0, kNow * 2))).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(found(nullptr).empty());
    EXPECT_FALSE(ok);
}

TEST_F(GranuleSearchCommandTest, MapsEveryFieldOfTheGranule)
{
    GranuleMetadata full = granule(3, kNow - 10, kNow + 10, "full");
    full.dataModel = DataModel::TimeStation;
    // Only the Title, LatMax and Sensor bits are set, while comment and lonMin also carry values.
    // The has flags follow the bits, but the values travel anyway.
    full.presence = GranuleMetadata::Title | GranuleMetadata::LatMax | GranuleMetadata::Sensor;
    full.title = "Sea surface";
    full.sensor = "AVHRR";
    full.comment = "written although absent"; // texts travel whatever the bits say
    full.latMax = 60.5f;
    full.lonMin = -20.f;
    IDFDescriptor& fine = full.resolutions.front();
    fine.width = 2;
    fine.height = 1;
    fine.resolution = 1000.f;
    fine.extraValue = -7;
    fine.grid.nx = 2;
    fine.grid.ny = 1;
    // GCPs are held latitude first and go out longitude first. The 65535 checks that i comes back
    // unchanged.
    fine.grid.gcps = {{45.f, 10.f, 3, 4}, {46.f, 11.f, 65535, 0}};
    IDFDescriptor coarse;
    coarse.uri = "full-coarse.nc";
    full.resolutions.push_back(coarse);
    add(full);
    add(granule(3, kNow - 10, kNow + 10, "bare"));

    flatbuffers::FlatBufferBuilder out(1024);
    std::vector<API::CollectionId> collections{{1, 3}};
    auto result = replyAs<API::GranuleListResult>(grunt.searchGranules(out, search(collections), size, ok), size);
    ASSERT_TRUE(ok);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->granules()->size(), 2u);
    EXPECT_TRUE(log.contains("Result built"));

    const API::GranuleMetadata* sent = result->granules()->Get(0);
    EXPECT_EQ(sent->sourceId(), 1u);
    EXPECT_EQ(sent->collectionId(), 3u);
    // Granule id 1: "full" is the first granule added to the index.
    EXPECT_EQ(sent->granuleId(), 1u);
    EXPECT_EQ(sent->dataId()->str(), "full");
    EXPECT_EQ(sent->dataModel(), API::DataModel::TimeStation);
    EXPECT_EQ(sent->start(), (kNow - 10) * 1000);
    EXPECT_EQ(sent->stop(), (kNow + 10) * 1000);
    EXPECT_TRUE(sent->hasTitle());
    EXPECT_TRUE(sent->hasLatMax());
    EXPECT_TRUE(sent->hasSensor());
    EXPECT_FALSE(sent->hasComment());
    EXPECT_FALSE(sent->hasLonMin());
    EXPECT_EQ(sent->title()->str(), "Sea surface");
    EXPECT_EQ(sent->sensor()->str(), "AVHRR");
    EXPECT_EQ(sent->comment()->str(), "written although absent");
    EXPECT_EQ(sent->latMax(), 60.5f);
    EXPECT_EQ(sent->lonMin(), -20.f);

    ASSERT_EQ(sent->resolutions()->size(), 2u);
    const API::IDFDescriptor* first = sent->resolutions()->Get(0);
    EXPECT_EQ(first->uri()->str(), "full.nc");
    EXPECT_EQ(first->resolution(), 1000.f);
    EXPECT_EQ(first->width(), 2u);
    EXPECT_EQ(first->height(), 1u);
    EXPECT_EQ(first->extraValue(), -7);
    EXPECT_EQ(first->grid()->nx(), 2u);
    EXPECT_EQ(first->grid()->ny(), 1u);
    ASSERT_EQ(first->grid()->gcps()->size(), 2u);
    const API::GCP* point = first->grid()->gcps()->Get(0);
    EXPECT_EQ(point->lon(), 10.f);
    EXPECT_EQ(point->lat(), 45.f);
    EXPECT_EQ(point->i(), 3);
    EXPECT_EQ(point->j(), 4);
    EXPECT_EQ(first->grid()->gcps()->Get(1)->i(), 65535);
    EXPECT_EQ(sent->resolutions()->Get(1)->uri()->str(), "full-coarse.nc");
    // A resolution with no points set still goes out with a grid, holding an empty gcps vector.
    EXPECT_EQ(sent->resolutions()->Get(1)->grid()->gcps()->size(), 0u);

    // Absent values: texts still written empty, zero numbers not stored.
    const API::GranuleMetadata* bare = result->granules()->Get(1);
    EXPECT_FALSE(bare->hasTitle());
    ASSERT_NE(bare->title(), nullptr);
    EXPECT_EQ(bare->title()->str(), "");
    ASSERT_NE(bare->platform(), nullptr);
    // stored reads whether the field is in the table. A dataModel equal to its default, LatLon,
    // and a latMin of 0 are left out yet still read back as those defaults.
    EXPECT_FALSE(stored(bare, API::GranuleMetadata::VT_DATAMODEL));
    EXPECT_FALSE(stored(bare, API::GranuleMetadata::VT_LATMIN));
    EXPECT_EQ(bare->dataModel(), API::DataModel::LatLon);
}

TEST_F(GranuleSearchCommandTest, DataModelsTheWireDoesNotKnowGoOutAsZero)
{
    GranuleMetadata odd = granule(3, kNow - 10, kNow + 10, "odd");
    // 9 is cast in without being one of the named models. It must go out as zero, which leaves the
    // field unstored.
    odd.dataModel = static_cast<DataModel>(9);
    add(odd);
    flatbuffers::FlatBufferBuilder out(1024);
    std::vector<API::CollectionId> collections{{1, 3}};
    auto result = replyAs<API::GranuleListResult>(grunt.searchGranules(out, search(collections), size, ok), size);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->granules()->size(), 1u);
    EXPECT_FALSE(stored(result->granules()->Get(0), API::GranuleMetadata::VT_DATAMODEL));
}
