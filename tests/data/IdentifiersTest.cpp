/*
 * Pins the ordering, equality and text form of the identifier types, and checks that copying
 * GranuleMetadata shares nothing with the source. Set sizes show which fields each ordering
 * compares, and large values show that comparisons are unsigned.
 */
#include "data/GranuleMetadata.h"
#include "data/RenderableId.h"
#include "data/VariableId.h"

#include <gtest/gtest.h>

#include <set>

using namespace Vorlanex;

TEST(IdentifiersTest, GranuleLevelIdsSortBeforeCollectionLevelIds)
{
    // The first argument picks granule level. A granule-level id with large fields still sorts
    // first, so that flag is compared before any other field.
    RenderableId collectionLevel(false, 1, 1, 0, 0, 0);
    RenderableId granuleLevel(true, 99, 99, 99, 99, 99);
    std::set<RenderableId> ids{collectionLevel, granuleLevel};
    EXPECT_EQ(*ids.begin(), granuleLevel);
}

TEST(IdentifiersTest, EachLevelComparesOnlyItsOwnFields)
{
    // These differ only in the third argument, so a granule-level ordering that ignores it lets
    // the set keep one.
    std::set<RenderableId> granules{RenderableId(true, 2, 1, 3, 7, 0), RenderableId(true, 2, 5, 3, 7, 0)};
    EXPECT_EQ(granules.size(), 1u);
    // These differ only in the fourth and fifth arguments, which collection-level ordering
    // ignores.
    std::set<RenderableId> collections{RenderableId(false, 1, 2, 0, 0, 0), RenderableId(false, 1, 2, 4, 9, 0)};
    EXPECT_EQ(collections.size(), 1u);
    // Equality, unlike ordering, looks at all six fields.
    EXPECT_NE(RenderableId(true, 2, 1, 3, 7, 0), RenderableId(true, 2, 5, 3, 7, 0));
}

TEST(IdentifiersTest, OrderingIsUnsigned)
{
    // 2147483648 is 2^31 and 0x8000000000000000 is 2^63; each sorts above a small value, which a
    // signed comparison would not do.
    EXPECT_LT(CollectionId(2, 0), CollectionId(2147483648u, 0));
    EXPECT_LT(GranuleId(1, 5), GranuleId(1, 0x8000000000000000ull));
    EXPECT_LT(RenderableId(true, 0, 0, 2, 0, 0), RenderableId(true, 0, 0, 2147483648u, 0, 0));
    EXPECT_LT(VariableId(1, 7, 3), VariableId(1, 7, 4));
}

TEST(IdentifiersTest, TextForms)
{
    EXPECT_EQ(fmt::format("{}", VariableId(1, 7, 3)), "1/7:3");
    EXPECT_EQ(fmt::format("{}", CollectionId(2, 5)), "2/5");
    EXPECT_EQ(fmt::format("{}", GranuleId(3, 42)), "3/42");
    // The text shows the second, third, fifth and sixth arguments and leaves out the fourth (3).
    EXPECT_EQ(fmt::format("{}", RenderableId(true, 2, 5, 3, 42, 1)), "2/5/42:1");
}

TEST(IdentifiersTest, CopiedGranuleMetadataIsDeep)
{
    GranuleMetadata original;
    original.sourceId = 2;
    original.granuleId = 10;
    original.resolutions.push_back({"uri", 360, 180, {2, 1, {{10.f, 20.f, 0, 0}, {11.f, 21.f, 359, 0}}}, 111000.f, 7});
    original.title = "SST";
    original.latMax = 89.5f;
    original.sensor = "AVHRR";
    // Presence flags mark which optional fields hold values; the flag for an unset field reads
    // false.
    original.presence = GranuleMetadata::Title | GranuleMetadata::LatMax | GranuleMetadata::Sensor;

    GranuleMetadata copy = original;
    // Changing the original after the copy must leave the copy's nested ground control points and
    // its strings as they were.
    original.resolutions[0].grid.gcps[1].lon = 0.f;
    original.title.clear();

    EXPECT_EQ(copy.title, "SST");
    EXPECT_FLOAT_EQ(copy.latMax, 89.5f);
    EXPECT_EQ(copy.sensor, "AVHRR");
    EXPECT_TRUE(copy.has(GranuleMetadata::Sensor));
    EXPECT_FALSE(copy.has(GranuleMetadata::Comment));
    ASSERT_EQ(copy.resolutions.size(), 1u);
    EXPECT_EQ(copy.resolutions[0].grid.gcps.size(), 2u);
    EXPECT_FLOAT_EQ(copy.resolutions[0].grid.gcps[1].lon, 21.f);
    EXPECT_EQ(copy.resolutions[0].extraValue, 7);
}
