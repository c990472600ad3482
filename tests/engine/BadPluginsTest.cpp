/*
 * Starts the plug-in harness on one directory that mixes three demo plug-ins, eight test plug-ins
 * and two files that are no libraries. It then checks that loading skips what fails, and that the
 * mediator and the data store refuse plug-in answers that contradict themselves. SetUp links the
 * libraries, starts the plug-ins, wires the mediator harness to the sources model and adds two
 * sources. The tests then query that model, the mediator and the store.
 */
#include "PluginFixtures.h"


#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>


using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

// The demo plug-ins among broken libraries, files that are no libraries and
// plug-ins that answer with inconsistent counts, in one plug-in directory.
class BadPluginsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        linkPlugins(dir, "plugins",
                    {demoPlugin("catalogue"), demoPlugin("index"), demoPlugin("datastream"), testPlugin("no_version"),
                     testPlugin("null_name"), testPlugin("null_instance"), testPlugin("unknown_kind"),
                     testPlugin("not_a_plugin"), testPlugin("garbage_catalogue"), testPlugin("garbage_index"),
                     testPlugin("garbage_datastream")});
        dir.write("plugins/libtext.so", "not a library");
        dir.write("plugins/README", "plug-ins");
        // An ASSERT failing in SetUp ends setup here and gtest skips the test body, so the wiring
        // below never runs on an unstarted model.
        ASSERT_TRUE(plugins.start(dir.path()));
        data.wire(plugins.sources.model);
        // Sources take ids in the order they are added; the first test expects embedded as 2 and
        // garbage as 3.
        plugins.sources.addSource("embedded");
        plugins.sources.addSource("garbage");
    }

    TempDir dir;
    LogCapture log;
    PluginsHarness plugins;
    MediatorHarness data;
};

} // namespace

TEST_F(BadPluginsTest, BrokenLibrariesAreSkippedAndTheOthersServe)
{
    // Two plug-ins of each kind survive loading. The libraries that fail show up only as the load
    // error and the three registration messages checked below.
    EXPECT_EQ(plugins.sources.model.catalogues().size(), 2u);
    EXPECT_EQ(plugins.sources.model.indexes().size(), 2u);
    EXPECT_EQ(plugins.sources.model.datastreams().size(), 2u);
    EXPECT_TRUE(log.contains("Could not load plugin", "error"));
    EXPECT_EQ(log.count("Plugin not registred, impossible to retrieve information"), 3u);
    EXPECT_EQ(plugins.sources.model.uriById(), (std::map<uint32_t, std::string>{{2, "embedded"}, {3, "garbage"}}));

    MetadataMediator::GranulesByCollection result;
    // Only collection 2/1 is searched and one granule comes back, so the surviving plug-ins still
    // answer searches.
    EXPECT_TRUE(data.mediator.searchGranules(1741348800, 1741262400, 1741348800, {{{2, 1}, true}}, 0.f, result));
    EXPECT_EQ(result.at({2, 1}).size(), 1u);
}

TEST_F(BadPluginsTest, InconsistentAnswersAreRefusedAndNothingStoredIsLost)
{
    // Rendering configurations: a null one and one listed twice are skipped.
    CollectionCfg cfg;
    // The mediator still returns the collection although two of its rendering configurations are
    // refused; registered holds the two that were accepted.
    ASSERT_TRUE(data.mediator.getCollectionCfg({3, 7}, cfg));
    ASSERT_EQ(data.registered.size(), 2u);
    EXPECT_EQ(log.count("Skipped an empty or repeated rendering cfg of 3/7"), 2u);

    // Granules: the one whose grid lacks its points is dropped.
    MetadataMediator::GranulesByCollection result;
    EXPECT_TRUE(data.mediator.searchGranules(100, 0, 200, {{{3, 7}, false}}, 0.f, result));
    ASSERT_EQ(result.at({3, 7}).size(), 1u);
    EXPECT_EQ(result.at({3, 7}).front().granuleId, 2u);
    EXPECT_TRUE(log.contains("Granule 1 of source 3 refused: resolution 0 has 2 ground control points for a 300x300 grid",
                             "error"));

    EventsCoverage coverage;
    EXPECT_FALSE(data.mediator.getDataCoverage({3, 7}, coverage));
    EXPECT_TRUE(log.contains("Could not retrieve data coverage from source 3", "error"));

    // Fields: what does not hold what it announces is never handed out.
    FieldStorage kept;
    // A field stored before the load. The later store of the loaded fields must leave it readable
    // under the same key.
    kept["f"].info = BucketInfo{1, 1, 1, BucketInfo::UInt8, {0.f}, {1.f}, {0.f}};
    const uint8_t one = 1;
    kept["f"].image.allocate(1, 1, 1, 1, &one);
    data.store.storeFields("garbage/2", kept);
    bool found = false;
    DatastreamHandle* datastream = plugins.sources.model.getDatastream(3, found);
    FieldStorage loaded;
    // loadData itself succeeds although its fields do not hold what they announce; the refusal
    // happens only when the store hands the data out.
    ASSERT_TRUE(datastream->instance->loadData({3, 2}, "garbage/2", {"g", "h"}, DataModel::LatLon, loaded));
    data.store.storeFields("garbage/2", loaded);
    BucketInfo info;
    // Asked for alone or together, g and h give null. Meanwhile f, stored earlier under the same
    // key, still returns its single byte of value 1.
    EXPECT_EQ(data.store.getData("garbage/2", {"g"}, info, found), nullptr);
    EXPECT_EQ(data.store.getData("garbage/2", {"h"}, info, found), nullptr);
    EXPECT_EQ(data.store.getData("garbage/2", {"g", "h"}, info, found), nullptr);
    EXPECT_EQ(log.count("Data for granule garbage/2 field g is inconsistent: 1000x1000 pixels of 1 channels announced, "
                        "2x2 of 1 held"),
              2u);
    ImageHandle still = data.store.getData("garbage/2", {"f"}, info, found);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->data()[0], 1);
}
