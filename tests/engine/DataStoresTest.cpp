#include "engine/DummyMetadataStore.h"
#include "engine/InMemoryDataStore.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

class DataStoreTest : public ::testing::Test {
protected:
    // A 2 x 2 field of one channel, bytes or floats.
    template <typename Sample>
    void put(const std::string& field, std::vector<Sample> values, float offset = 0.f, uint16_t width = 2,
             uint16_t height = 2)
    {
        DataBucket& bucket = store.getStorage("k")[field];
        uint32_t type = sizeof(Sample) == 4 ? BucketInfo::Float32 : BucketInfo::UInt8;
        bucket.info = BucketInfo{1, width, height, type, {offset}, {1.f}, {offset + 100.f}};
        bucket.image.allocate(width, height, 1, sizeof(Sample), values.data());
    }

    const Image* get(const std::set<std::string>& fields)
    {
        found = false;
        return store.getData("k", fields, info, found);
    }

    template <typename Sample>
    static std::vector<Sample> samples(const Image* image)
    {
        std::vector<Sample> out(image->byteSize() / sizeof(Sample));
        std::memcpy(out.data(), image->data(), image->byteSize());
        return out;
    }

    LogCapture log;
    InMemoryDataStore store;
    BucketInfo info;
    bool found = false;
};

} // namespace

TEST_F(DataStoreTest, MissingDataIsReportedAndNull)
{
    EXPECT_EQ(get({}), nullptr);
    EXPECT_TRUE(log.contains("No field requested", "error"));
    EXPECT_EQ(get({"a"}), nullptr);
    EXPECT_TRUE(log.contains("Data for granule k  not found", "error"));

    put<uint8_t>("a", {1, 2, 3, 4});
    put<uint8_t>("b", {1, 2, 3, 4});
    log.clear();
    EXPECT_EQ(get({"c"}), nullptr);
    EXPECT_FALSE(found);
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].message, "Data for granule k not found for field c");
    EXPECT_EQ(lines[1].message, " - field a");
    EXPECT_EQ(lines[2].message, " - field b");

    EXPECT_TRUE(store.hasData("k", "a"));
    EXPECT_FALSE(store.hasData("k", "c"));
    EXPECT_FALSE(store.hasData("other", "a"));
}

TEST_F(DataStoreTest, OneFieldIsServedFromTheStore)
{
    put<float>("t", {1.5f, 2.5f, -3.f, 4.f}, 273.15f);
    const Image* image = get({"t"});
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(found);
    EXPECT_EQ(image, &store.getStorage("k")["t"].image);
    EXPECT_EQ(info.dataType, BucketInfo::Float32);
    EXPECT_EQ(info.offsets, std::vector<float>{273.15f});
}

TEST_F(DataStoreTest, FieldsCombineOneChannelEachAndTheCombinationIsKept)
{
    put<uint8_t>("u", {1, 2, 3, 4}, 10.f);
    put<uint8_t>("v", {5, 6, 7, 8}, 20.f);
    const Image* image = get({"u", "v"});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(samples<uint8_t>(image), (std::vector<uint8_t>{1, 5, 2, 6, 3, 7, 4, 8}));
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.dataType, BucketInfo::UInt8);
    EXPECT_EQ(info.offsets, (std::vector<float>{10.f, 20.f}));
    EXPECT_EQ(info.fillValues, (std::vector<float>{110.f, 120.f}));

    put<uint8_t>("u", {9, 9, 9, 9}, 10.f);
    EXPECT_EQ(get({"u", "v"}), image);
    EXPECT_EQ(samples<uint8_t>(image)[0], 1);
}

TEST_F(DataStoreTest, CombinationsOfOtherFieldsAreNeverServedInstead)
{
    // Field names are the plug-ins' own: a comma in one must not make two
    // different sets of fields look alike.
    put<uint8_t>("a", {1, 1, 1, 1});
    put<uint8_t>("b,c", {2, 2, 2, 2});
    put<uint8_t>("a,b", {3, 3, 3, 3});
    put<uint8_t>("c", {4, 4, 4, 4});
    const Image* first = get({"a", "b,c"});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(samples<uint8_t>(first), (std::vector<uint8_t>{1, 2, 1, 2, 1, 2, 1, 2}));
    const Image* second = get({"a,b", "c"});
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(samples<uint8_t>(second), (std::vector<uint8_t>{3, 4, 3, 4, 3, 4, 3, 4}));
}

TEST_F(DataStoreTest, FloatFieldsCombineAsFloats)
{
    put<float>("u", {1.5f, 2.5f, 3.5f, 4.5f});
    put<float>("v", {-1.25f, -2.25f, -3.25f, -4.25f});
    const Image* image = get({"u", "v"});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(info.dataType, BucketInfo::Float32);
    EXPECT_EQ(image->bytesPerChannel, 4u);
    EXPECT_EQ(samples<float>(image), (std::vector<float>{1.5f, -1.25f, 2.5f, -2.25f, 3.5f, -3.25f, 4.5f, -4.25f}));
}

TEST_F(DataStoreTest, FieldsOfDifferentShapesDoNotCombine)
{
    put<uint8_t>("u", {1, 2, 3, 4});
    put<uint8_t>("v", {1, 2, 3, 4, 5, 6}, 0.f, 3, 2);
    EXPECT_EQ(get({"u", "v"}), nullptr);
    put<float>("v", {1, 2, 3, 4});
    EXPECT_EQ(get({"u", "v"}), nullptr);
    EXPECT_EQ(log.count("Data for granule k: fields u and v differ in size or type"), 2u);

    // Nothing was cached: once consistent, the fields combine.
    put<uint8_t>("v", {5, 6, 7, 8});
    ASSERT_NE(get({"u", "v"}), nullptr);
    EXPECT_EQ(info.channels, 2);
}

TEST_F(DataStoreTest, AFieldThatDoesNotHoldWhatItAnnouncesIsRefused)
{
    put<uint8_t>("big", {1, 2, 3, 4});
    store.getStorage("k")["big"].info.width = 1000;
    put<uint8_t>("bare", {1, 2, 3, 4});
    store.getStorage("k")["bare"].info.offsets.clear();
    store.getStorage("k")["empty"].info.channels = 1;

    EXPECT_EQ(get({"big"}), nullptr);
    EXPECT_TRUE(log.contains("Data for granule k field big is inconsistent: 1000x2 pixels of 1 channels announced, "
                             "2x2 of 1 held",
                             "error"));
    EXPECT_EQ(get({"bare"}), nullptr);
    EXPECT_TRUE(log.contains("Data for granule k field bare is inconsistent: 0 offsets, 1 scale factors and 1 fill "
                             "values for 1 channels"));
    EXPECT_EQ(get({"empty", "big"}), nullptr);
    EXPECT_TRUE(log.contains("Data for granule k field big is inconsistent: 1000x2 pixels of 1 channels announced, "
                             "2x2 of 1 held"));
    EXPECT_FALSE(found);
}

TEST_F(DataStoreTest, StoredFieldsReplaceOlderOnesWhoseValuesStayReadable)
{
    put<uint8_t>("a", {1, 2, 3, 4});
    const Image* old = get({"a"});
    ASSERT_NE(old, nullptr);

    FieldStorage loaded;
    loaded["a"].info = BucketInfo{1, 1, 1, BucketInfo::UInt8, {0.f}, {1.f}, {0.f}};
    const uint8_t value = 9;
    loaded["a"].image.allocate(1, 1, 1, 1, &value);
    loaded["b"].info = loaded["a"].info;
    loaded["b"].image.allocate(1, 1, 1, 1, &value);
    store.storeFields("k", loaded);

    EXPECT_TRUE(loaded.empty());
    EXPECT_TRUE(store.hasData("k", "b"));
    const Image* now = get({"a"});
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->data()[0], 9);
    EXPECT_EQ(old->data()[3], 4);
}

TEST_F(DataStoreTest, ACombinationOfAReplacedFieldIsMadeAgain)
{
    put<uint8_t>("u", {1, 2, 3, 4});
    put<uint8_t>("v", {5, 6, 7, 8});
    put<uint8_t>("w", {0, 0, 0, 0});
    const Image* before = get({"u", "v"});
    const Image* untouched = get({"v", "w"});
    ASSERT_NE(before, nullptr);
    ASSERT_NE(untouched, nullptr);

    FieldStorage loaded;
    loaded["u"].info = BucketInfo{1, 2, 2, BucketInfo::UInt8, {0.f}, {1.f}, {100.f}};
    const uint8_t values[4] = {9, 9, 9, 9};
    loaded["u"].image.allocate(2, 2, 1, 1, values);
    store.storeFields("k", loaded);

    const Image* after = get({"u", "v"});
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(samples<uint8_t>(after), (std::vector<uint8_t>{9, 5, 9, 6, 9, 7, 9, 8}));
    EXPECT_EQ(samples<uint8_t>(before)[0], 1) << "a reader of the old combination still reads it";
    EXPECT_EQ(get({"v", "w"}), untouched);
}

TEST(DummyMetadataStoreTest, KeepsTheFirstRegistrationAndRefusesBadVariables)
{
    LogCapture log;
    DummyMetadataStore store;
    CollectionCfg first;
    first.label = "first";
    CollectionCfg second;
    second.label = "second";
    EXPECT_TRUE(store.addCollection({2, 5}, first, {}));
    EXPECT_FALSE(store.addCollection({2, 5}, second, {}));
    EXPECT_TRUE(log.lines().empty());

    CollectionCfg out;
    ASSERT_TRUE(store.getCollection({2, 5}, out));
    EXPECT_EQ(out.label, "first");
    EXPECT_FALSE(store.getCollection({2, 6}, out));

    VariableCfg variable;
    variable.label = "Temperature";
    EXPECT_TRUE(store.addVariable({2, 5}, 3, variable));
    EXPECT_FALSE(store.addVariable({2, 5}, 3, variable));
    EXPECT_TRUE(log.contains("Cannot add variable if it already exists", "error"));
    EXPECT_FALSE(store.addVariable({2, 6}, 3, variable));
    EXPECT_TRUE(log.contains("Could not add variable to a non-registered collection: 2/6:3", "error"));
    ASSERT_TRUE(store.getCollection({2, 5}, out));
    EXPECT_EQ(out.variables.at(3).label, "Temperature");

    std::set<CollectionId> ids;
    EXPECT_TRUE(store.listCollections(ids));
    EXPECT_EQ(ids, (std::set<CollectionId>{{2, 5}}));
}
