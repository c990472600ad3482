/*
 * Tests InMemoryDataStore, which keeps the field buckets handed to storeFields under a key and
 * serves them through getData: the stored image itself for one field, or an interleaved
 * combination for several, which it keeps for later reads. Tests also cover the DummyMetadataStore
 * registry of collections and variables. The fixture stores every field under the key "k" and
 * reads it back through getData, and LogCapture records the store's messages so tests can check
 * them. Further tests cover consistency checks on stored buckets, when replaced values and
 * combinations are released (including blocks drawn from a BlockPool), and how reloadable values
 * are evicted once a byte budget is exceeded.
 */
#include "engine/DummyMetadataStore.h"
#include "engine/InMemoryDataStore.h"
#include "runtime/BlockPool.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

// Each test gets a fresh store and log capture, plus the info and found outputs of the most recent
// get.
class DataStoreTest : public ::testing::Test {
protected:
    // A one-channel field, bytes or floats, 2 x 2 unless told.
    template <typename Sample>
    static void fill(DataBucket& bucket, const std::vector<Sample>& values, float offset = 0.f, uint16_t width = 2,
                     uint16_t height = 2)
    {
        // The sample size picks the type, so 4-byte samples are Float32 and anything else is
        // UInt8. The fill value is offset + 100, so an offset of 10 gives a fill value of 110, as
        // the combination test checks.
        uint32_t type = sizeof(Sample) == 4 ? BucketInfo::Float32 : BucketInfo::UInt8;
        bucket.info = BucketInfo{1, width, height, type, {offset}, {1.f}, {offset + 100.f}};
        // values must hold at least width * height samples, because one channel of sizeof(Sample)
        // bytes per pixel is read from it.
        bucket.image.allocate(width, height, 1, sizeof(Sample), values.data());
    }

    template <typename Sample>
    void put(const std::string& field, std::vector<Sample> values, float offset = 0.f, uint16_t width = 2,
             uint16_t height = 2)
    {
        // Storing one field under "k" leaves fields already stored there in place, as the
        // missing-field test shows when it lists both a and b.
        FieldStorage fields;
        fill(fields[field], values, offset, width, height);
        store.storeFields("k", fields);
    }

    ImageHandle get(const std::set<std::string>& fields)
    {
        // found is reset here, so a failing get cannot leave true behind from an earlier call.
        found = false;
        return store.getData("k", fields, info, found);
    }

    template <typename Sample>
    static std::vector<Sample> samples(const ImageHandle& image)
    {
        // The element count is byteSize / sizeof(Sample), so a 2 x 2 image with two byte channels
        // gives 8 samples.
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
    // An empty field set is refused with an error even before any lookup, and with nothing stored
    // every request fails.
    EXPECT_EQ(get({}), nullptr);
    EXPECT_TRUE(log.contains("No field requested", "error"));
    EXPECT_EQ(get({"a"}), nullptr);
    // The double space is part of the logged message that is matched here.
    EXPECT_TRUE(log.contains("Data for granule k  not found", "error"));

    put<uint8_t>("a", {1, 2, 3, 4});
    put<uint8_t>("b", {1, 2, 3, 4});
    // The log is cleared so that only the lines from the next get are counted.
    log.clear();
    EXPECT_EQ(get({"c"}), nullptr);
    EXPECT_FALSE(found);
    auto lines = log.lines();
    // One line reports the miss, then one line follows for each field held under "k", in the order
    // a, b.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].message, "Data for granule k not found for field c");
    EXPECT_EQ(lines[1].message, " - field a");
    EXPECT_EQ(lines[2].message, " - field b");

    // hasData needs both the key and the field to match.
    EXPECT_TRUE(store.hasData("k", "a"));
    EXPECT_FALSE(store.hasData("k", "c"));
    EXPECT_FALSE(store.hasData("other", "a"));
}

TEST_F(DataStoreTest, OneFieldIsServedFromTheStore)
{
    put<float>("t", {1.5f, 2.5f, -3.f, 4.f}, 273.15f);
    ImageHandle image = get({"t"});
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(found);
    // Both reads return the same handle, so a single field is served as the stored image rather
    // than rebuilt.
    EXPECT_EQ(get({"t"}), image); // served, not copied
    EXPECT_EQ(samples<float>(image), (std::vector<float>{1.5f, 2.5f, -3.f, 4.f}));
    EXPECT_EQ(info.dataType, BucketInfo::Float32);
    EXPECT_EQ(info.offsets, std::vector<float>{273.15f});
}

// Combined channels are interleaved per pixel in the sorted order of the field set, so u comes
// before v and pixel 0 reads (1, 5). Offsets and fill values are concatenated per channel, so
// offsets 10 and 20 give fill values 110 and 120. The second get returns the kept combination.
TEST_F(DataStoreTest, FieldsCombineOneChannelEachAndTheCombinationIsKept)
{
    put<uint8_t>("u", {1, 2, 3, 4}, 10.f);
    put<uint8_t>("v", {5, 6, 7, 8}, 20.f);
    ImageHandle image = get({"u", "v"});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(samples<uint8_t>(image), (std::vector<uint8_t>{1, 5, 2, 6, 3, 7, 4, 8}));
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.dataType, BucketInfo::UInt8);
    EXPECT_EQ(info.offsets, (std::vector<float>{10.f, 20.f}));
    EXPECT_EQ(info.fillValues, (std::vector<float>{110.f, 120.f}));
    EXPECT_EQ(get({"u", "v"}), image);
}

TEST_F(DataStoreTest, CombinationsOfOtherFieldsAreNeverServedInstead)
{
    // Field names are the plug-ins' own: a comma in one must not make two
    // different sets of fields look alike.
    put<uint8_t>("a", {1, 1, 1, 1});
    put<uint8_t>("b,c", {2, 2, 2, 2});
    put<uint8_t>("a,b", {3, 3, 3, 3});
    put<uint8_t>("c", {4, 4, 4, 4});
    ImageHandle first = get({"a", "b,c"});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(samples<uint8_t>(first), (std::vector<uint8_t>{1, 2, 1, 2, 1, 2, 1, 2}));
    // If the names were joined with commas, both requests would read "a,b,c". The second request
    // must still produce its own combination of 3s and 4s.
    ImageHandle second = get({"a,b", "c"});
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(samples<uint8_t>(second), (std::vector<uint8_t>{3, 4, 3, 4, 3, 4, 3, 4}));
}

TEST_F(DataStoreTest, FloatFieldsCombineAsFloats)
{
    put<float>("u", {1.5f, 2.5f, 3.5f, 4.5f});
    put<float>("v", {-1.25f, -2.25f, -3.25f, -4.25f});
    ImageHandle image = get({"u", "v"});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(info.dataType, BucketInfo::Float32);
    EXPECT_EQ(image->bytesPerChannel, 4u);
    EXPECT_EQ(samples<float>(image), (std::vector<float>{1.5f, -1.25f, 2.5f, -2.25f, 3.5f, -3.25f, 4.5f, -4.25f}));
}

TEST_F(DataStoreTest, FieldsOfDifferentShapesDoNotCombine)
{
    put<uint8_t>("u", {1, 2, 3, 4});
    // v is 3 x 2 while u is 2 x 2.
    put<uint8_t>("v", {1, 2, 3, 4, 5, 6}, 0.f, 3, 2);
    EXPECT_EQ(get({"u", "v"}), nullptr);
    // v now has u's shape but holds Float32 samples where u holds UInt8.
    put<float>("v", {1, 2, 3, 4});
    EXPECT_EQ(get({"u", "v"}), nullptr);
    // Each of the two refusals is logged once.
    EXPECT_EQ(log.count("Data for granule k: fields u and v differ in size or type"), 2u);

    // Nothing was cached: once consistent, the fields combine.
    put<uint8_t>("v", {5, 6, 7, 8});
    ASSERT_NE(get({"u", "v"}), nullptr);
    EXPECT_EQ(info.channels, 2);
}

TEST_F(DataStoreTest, AFieldThatDoesNotHoldWhatItAnnouncesIsRefused)
{
    FieldStorage fields;
    fill<uint8_t>(fields["big"], {1, 2, 3, 4});
    // The announced width is 1000, while the image holds only 2 x 2 pixels.
    fields["big"].info.width = 1000;
    fill<uint8_t>(fields["bare"], {1, 2, 3, 4});
    // This leaves 0 offsets against 1 scale factor, 1 fill value and 1 channel.
    fields["bare"].info.offsets.clear();
    // This bucket announces one channel but was never given an image.
    fields["empty"].info.channels = 1;
    store.storeFields("k", fields);

    EXPECT_EQ(get({"big"}), nullptr);
    EXPECT_TRUE(log.contains("Data for granule k field big is inconsistent: 1000x2 pixels of 1 channels announced, "
                             "2x2 of 1 held",
                             "error"));
    EXPECT_EQ(get({"bare"}), nullptr);
    EXPECT_TRUE(log.contains("Data for granule k field bare is inconsistent: 0 offsets, 1 scale factors and 1 fill "
                             "values for 1 channels"));
    // The request fails on big even though empty is listed first.
    EXPECT_EQ(get({"empty", "big"}), nullptr);
    EXPECT_TRUE(log.contains("Data for granule k field big is inconsistent: 1000x2 pixels of 1 channels announced, "
                             "2x2 of 1 held"));
    EXPECT_FALSE(found);
}

// A key stored again, as a pushed granule sent four times: one copy is held,
// and each replaced one lives only as long as a reader holds it.
TEST_F(DataStoreTest, ReplacedValuesAreFreedOnceNoReaderHoldsThem)
{
    // 256 * 256 floats make 262144 bytes per copy.
    const std::vector<float> values(256 * 256, 1.f);
    const size_t oneCopy = values.size() * sizeof(float);
    std::vector<std::weak_ptr<const Image>> copies;
    ImageHandle firstRead;
    for (int push = 0; push < 4; ++push) {
        FieldStorage fields;
        fill<float>(fields["a"], values, 0.f, 256, 256);
        fill<float>(fields["b"], values, 0.f, 256, 256);
        store.storeFields("k", fields);
        // storeFields leaves the FieldStorage it is given empty.
        EXPECT_TRUE(fields.empty());
        ImageHandle read = get({"a"});
        ASSERT_NE(read, nullptr);
        if (push == 0)
            firstRead = read;
        // A weak_ptr watches the value's lifetime without keeping it alive.
        copies.push_back(read);
        ASSERT_NE(get({"a", "b"}), nullptr) << "a combination, made anew after each push";
        // The expected total is a, b and the two-channel combination, which is two copies' worth,
        // so 4 * 262144 bytes. The push-0 value kept alive only by firstRead is not counted.
        EXPECT_EQ(store.heldBytes(), 4 * oneCopy) << "a, b and their combination, once each; push " << push;
    }
    EXPECT_FALSE(copies[0].expired()) << "a reader of the first push still reads it";
    EXPECT_EQ(samples<float>(firstRead)[0], 1.f);
    // Pushes 1 and 2 lost their last reader when read went out of scope at the end of their
    // iteration.
    EXPECT_TRUE(copies[1].expired());
    EXPECT_TRUE(copies[2].expired());
    EXPECT_FALSE(copies[3].expired()) << "the values held now";
    firstRead.reset();
    EXPECT_TRUE(copies[0].expired());
}

// A combination is made in a block of the road's pool, counted whole, and
// gives it back once the store has let it go and no reader holds it: the
// next combination of that size is made in it.
TEST_F(DataStoreTest, CombinationsAreMadeInTheRoadsBlocksAndGiveThemBack)
{
    auto pool = std::make_shared<BlockPool>(BlockPool::Limits{size_t{16} << 20, 0, std::chrono::hours(1)});
    store.drawBlocksFrom(pool);
    // A 600 KiB block is 614400 bytes, more than the 524288 bytes a 256 x 256 two-channel float
    // combination needs. Giving it back leaves it in the pool for reuse.
    BlockPool::Block larger = pool->take(600 * 1024); // from a load of another size
    pool->giveBack(larger);
    put<float>("u", std::vector<float>(256 * 256, 1.f), 0.f, 256, 256);
    put<float>("v", std::vector<float>(256 * 256, 2.f), 0.f, 256, 256);
    ImageHandle first = get({"u", "v"});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->data(), larger.data);
    // u and v count 262144 bytes each, and the combination counts the whole block size rather than
    // just the 524288 bytes it uses.
    EXPECT_EQ(store.heldBytes(), 2 * 256 * 256 * 4 + larger.size);

    // The store lets go of the stale combination, but first still reads it, so the block is not
    // back in the pool yet.
    put<float>("u", std::vector<float>(256 * 256, 3.f), 0.f, 256, 256); // the combination is stale
    EXPECT_EQ(pool->counts().heldBlocks, 0u) << "still read";
    first.reset();
    EXPECT_EQ(pool->counts().heldBlocks, 1u);
    ImageHandle second = get({"u", "v"});
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->data(), larger.data);
    EXPECT_EQ(samples<float>(second)[0], 3.f);
    // Only the first 600 KiB take created a block. Both combinations reused it.
    EXPECT_EQ(pool->counts().created, 1u);
    EXPECT_EQ(pool->counts().reused, 2u);
}

// Fields a plug-in can load again make room, least recently used first, once
// the store holds more than its budget; what is pushed, shown, reserved for a
// load under way or still read elsewhere is never lost.
TEST(DataStoreBudgetTest, ReloadableValuesBeyondTheBudgetGoLeastRecentlyUsedFirst)
{
    LogCapture log;
    constexpr size_t kUnit = 1000;
    // The budget is 3000 bytes, and each stored field takes 1000 bytes.
    InMemoryDataStore store(3 * kUnit);
    auto storeOne = [&store](const std::string& key, Retention retention) {
        FieldStorage fields;
        const std::vector<uint8_t> bytes(kUnit, 7);
        fields["f"].info = BucketInfo{1, static_cast<uint16_t>(kUnit), 1, BucketInfo::UInt8, {0.f}, {1.f}, {0.f}};
        fields["f"].image.allocate(kUnit, 1, 1, 1, bytes.data());
        store.storeFields(key, fields, retention);
    };
    auto read = [&store](const std::string& key) {
        BucketInfo info;
        bool found = false;
        return store.getData(key, {"f"}, info, found);
    };
    // held builds a string of the keys still held, with "-" for each key that is not.
    auto held = [&store](const std::vector<std::string>& keys) {
        std::string out;
        for (const auto& key : keys)
            out += store.hasData(key, "f") ? key : "-";
        return out;
    };
    const std::vector<std::string> all{"a", "b", "c", "d", "p", "s", "r"};

    storeOne("p", Retention::Kept); // pushed
    storeOne("a", Retention::Reloadable);
    storeOne("b", Retention::Reloadable);
    // Being exactly at the budget drops nothing.
    EXPECT_EQ(store.heldBytes(), 3 * kUnit);
    ASSERT_NE(read("a"), nullptr); // a is now used after b
    storeOne("c", Retention::Reloadable);
    // Storing c brings the total to 4000 bytes. b is dropped because a was read after b was
    // stored.
    EXPECT_EQ(held(all), "a-c-p--") << "b, the least recently used, made room";
    EXPECT_TRUE(log.contains("Dropped the values of b (1000 bytes) to stay within 3000 bytes", "debug"));

    ImageHandle reading = read("a");
    store.setShown({"c"});
    // While the returned lease lives, r is treated as reserved and cannot be dropped.
    std::shared_ptr<void> lease = store.reserve("r"); // a download under way
    storeOne("r", Retention::Reloadable);
    storeOne("s", Retention::Reloadable);
    // Over budget, with only a (read elsewhere, but not shown) to give: a goes,
    // its reader keeps reading; c is shown, r reserved, p pushed, s just stored.
    EXPECT_EQ(held(all), "--c-psr");
    EXPECT_EQ(reading->data()[0], 7);
    // The store stays 1000 bytes over budget because nothing left may be dropped.
    EXPECT_EQ(store.heldBytes(), 4 * kUnit) << "nothing more may go";

    // Once nothing shows c and the load has used r, they may make room again,
    // the older first.
    lease.reset();
    store.setShown({});
    // c is older than r, so dropping c alone brings the total back to 3000 bytes, and r stays.
    EXPECT_EQ(held(all), "----psr");
    EXPECT_EQ(store.heldBytes(), 3 * kUnit);

    // Pushed values stay whatever the budget.
    for (const char* key : {"p2", "p3", "p4"})
        storeOne(key, Retention::Kept);
    // The pushed values stay even though together they alone exceed 3000 bytes. s, which is
    // reloadable, is dropped instead.
    EXPECT_EQ(held({"p", "p2", "p3", "p4"}), "pp2p3p4");
    EXPECT_EQ(held({"s"}), "-");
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
    // A second registration under the same id returns false and logs nothing. The first
    // registration is kept.
    EXPECT_FALSE(store.addCollection({2, 5}, second, {}));
    EXPECT_TRUE(log.lines().empty());

    CollectionCfg out;
    ASSERT_TRUE(store.getCollection({2, 5}, out));
    EXPECT_EQ(out.label, "first");
    EXPECT_FALSE(store.getCollection({2, 6}, out));

    VariableCfg variable;
    variable.label = "Temperature";
    EXPECT_TRUE(store.addVariable({2, 5}, 3, variable));
    // A duplicate variable id is refused and logged as an error.
    EXPECT_FALSE(store.addVariable({2, 5}, 3, variable));
    EXPECT_TRUE(log.contains("Cannot add variable if it already exists", "error"));
    EXPECT_FALSE(store.addVariable({2, 6}, 3, variable));
    EXPECT_TRUE(log.contains("Could not add variable to a non-registered collection: 2/6:3", "error"));
    ASSERT_TRUE(store.getCollection({2, 5}, out));
    EXPECT_EQ(out.variables.at(3).label, "Temperature");

    std::set<CollectionId> ids;
    // Only {2, 5} is listed, because {2, 6} was never registered.
    EXPECT_TRUE(store.listCollections(ids));
    EXPECT_EQ(ids, (std::set<CollectionId>{{2, 5}}));
}
