/*
 * Tests the demo plug-ins, loaded from the directory of the built demo plug-in and reached through
 * PluginsHarness and MediatorHarness. SetUp starts the plug-ins, wires the harness mediator to the
 * sources model, records the id and collections passed to onSourceAdded, and adds the "embedded"
 * source, which must receive id 2. Tests then search granules through the metadata mediator and
 * load fields through the source's datastream into the harness store, as the data worker does.
 * They compare the values with closed-form formulas recomputed here, and also check coverage
 * calendars, grid shapes and the refusal of bad URIs and fields.
 */
#include "PluginFixtures.h"


#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

// This factor converts degrees to radians.
constexpr double kDegree = std::numbers::pi / 180.0;
constexpr uint64_t kPeriod = 1735689600; // 2025-01-01
constexpr uint64_t kDay = 86400;
// 2025-03-07 12:00: every collection has data around it.
constexpr uint64_t kMarch7Noon = kPeriod + 65 * kDay + kDay / 2;

// These are collection ids within source 2.
enum : uint32_t { kSst = 1, kWind = 2, kDrifters = 3, kSwath = 4 };

// Computes the central angle in degrees using the spherical law of cosines. The clamp keeps acos
// defined when rounding pushes the cosine slightly past 1, as it can for two identical points.
double greatCircle(const GCP& a, const GCP& b)
{
    double cosine = std::sin(a.lat * kDegree) * std::sin(b.lat * kDegree) +
                    std::cos(a.lat * kDegree) * std::cos(b.lat * kDegree) * std::cos((a.lon - b.lon) * kDegree);
    return std::acos(std::clamp(cosine, -1.0, 1.0)) / kDegree;
}

// The demo plug-ins loaded for real, serving the source "embedded" (id 2).
class DemoPluginsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The plug-in directory is the parent of the VORLANEX_DEMO_PLUGINS path.
        ASSERT_TRUE(plugins.start(std::filesystem::path(VORLANEX_DEMO_PLUGINS).parent_path().string()));
        data.wire(plugins.sources.model);
        // The callback is installed before addSource so that it captures the id and collections of
        // this source.
        plugins.sources.onSourceAdded = [this](uint32_t id, const std::set<CollectionId>& ids) {
            source = id;
            collections = ids;
        };
        plugins.sources.addSource("embedded");
        ASSERT_EQ(source, 2u);
    }

    // Searches the window [current - past, current], with mustBeCurrent passed for the one
    // collection. An empty vector is returned when the result has no entry for that collection.
    std::vector<GranuleMetadata> search(uint32_t collection, uint64_t current, uint64_t past, bool mustBeCurrent)
    {
        MetadataMediator::GranulesByCollection result;
        data.mediator.searchGranules(current, current - past, current, {{{2, collection}, mustBeCurrent}}, 0.f, result);
        auto found = result.find({2, collection});
        return found != result.end() ? found->second : std::vector<GranuleMetadata>{};
    }

    GranuleMetadata current(uint32_t collection)
    {
        auto found = search(collection, kMarch7Noon, kDay, false);
        EXPECT_FALSE(found.empty()) << collection;
        // An empty search returns a default granule so the caller never indexes an empty vector.
        // The EXPECT above already reports the failure.
        return found.empty() ? GranuleMetadata{} : found.front();
    }

    // What the data worker does: the datastream fills the fields, the store keeps them.
    ImageHandle load(const GranuleMetadata& granule, size_t level, const std::set<std::string>& fields)
    {
        bool found = false;
        // If source 2 has no datastream, or the load fails, nothing is stored and null is
        // returned.
        DatastreamHandle* datastream = plugins.sources.model.getDatastream(2, found);
        // at() throws when the granule has no resolution at this level.
        const std::string& uri = granule.resolutions.at(level).uri;
        FieldStorage loaded;
        if (datastream == nullptr || !datastream->instance->loadData(granule.id(), uri, fields, granule.dataModel, loaded))
            return nullptr;
        // The resolution's URI serves as the store key. getData then fills info for the test to
        // inspect.
        data.store.storeFields(uri, loaded);
        return data.store.getData(uri, fields, info, found);
    }

    LogCapture log;
    PluginsHarness plugins;
    MediatorHarness data;
    uint32_t source = 0;
    std::set<CollectionId> collections;
    BucketInfo info;
};

} // namespace

TEST_F(DemoPluginsTest, TheEmbeddedSourceHasFourCollections)
{
    // The source registers four collections, and the set keeps them in id order, which is also the
    // order of the labels below.
    EXPECT_EQ(collections, (std::set<CollectionId>{{2, 1}, {2, 2}, {2, 3}, {2, 4}}));
    std::vector<std::string> labels;
    for (const auto& id : collections) {
        CollectionCfg cfg;
        ASSERT_TRUE(data.mediator.getCollectionCfg(id, cfg));
        labels.push_back(cfg.label);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Sea surface temperature", "Surface wind", "Drifter trajectories",
                                                "Satellite swath"}));
    // Six rendering configurations are registered, and each one's id maps to a collection under
    // source 2.
    ASSERT_EQ(data.registered.size(), 6u);
    for (const auto& cfg : data.registered)
        EXPECT_EQ(cfg->id.collection(), CollectionId(2, cfg->id.collectionId));
    VariableCfg wind;
    ASSERT_TRUE(data.mediator.getVariableCfg({2, kWind}, 3, wind));
    EXPECT_EQ(wind.fields, (std::set<std::string>{"u", "v"}));
    EXPECT_EQ(wind.renderMethod, RenderStreamlines);
}

TEST_F(DemoPluginsTest, CoverageHasDaysWithAndWithoutData)
{
    EventsCoverage sst;
    ASSERT_TRUE(data.mediator.getDataCoverage({2, kSst}, sst));
    std::vector<uint16_t> years;
    sst.getYears(years);
    EXPECT_EQ(years, (std::vector<uint16_t>{2025, 2026}));
    std::vector<uint8_t> days;
    sst.getDays(2025, 1, days);
    std::vector<uint8_t> expected;
    // Every day of the first month has data except three gap days.
    for (uint8_t d = 1; d <= 31; ++d) {
        if (d != 6 && d != 17 && d != 28)
            expected.push_back(d);
    }
    EXPECT_EQ(days, expected);

    // A drifter every four days, followed for three.
    EventsCoverage drifters;
    ASSERT_TRUE(data.mediator.getDataCoverage({2, kDrifters}, drifters));
    days.clear();
    drifters.getDays(2025, 1, days);
    // Drifters start on day 1 and day 5 and are each followed for three days, giving days 1 to 3
    // and 5 to 7.
    EXPECT_EQ(std::vector<uint8_t>(days.begin(), days.begin() + 6), (std::vector<uint8_t>{1, 2, 3, 5, 6, 7}));
}

TEST_F(DemoPluginsTest, ASearchFindsEachCollectionsGranules)
{
    auto sst = search(kSst, kMarch7Noon, kDay, true);
    ASSERT_EQ(sst.size(), 1u);
    // Granule times are in milliseconds. This granule starts half a day before noon and spans the
    // searched day.
    EXPECT_EQ(sst[0].start, (kMarch7Noon - kDay / 2) * 1000);
    ASSERT_EQ(sst[0].resolutions.size(), 3u);
    // Resolutions are ordered finest first: 2048 wide down to 360, with the resolution value
    // growing as the width shrinks.
    EXPECT_EQ(sst[0].resolutions[0].width, 2048u);
    EXPECT_EQ(sst[0].resolutions[2].width, 360u);
    EXPECT_LT(sst[0].resolutions[0].resolution, sst[0].resolutions[1].resolution);
    const Grid& grid = sst[0].resolutions[0].grid;
    ASSERT_EQ(grid.gcps.size(), size_t{grid.nx} * grid.ny);
    // From pole to pole and all round, with points at most 2 degrees apart at
    // every resolution.
    EXPECT_EQ(grid.gcps.front().lat, 90.f);
    EXPECT_EQ(grid.gcps.front().lon, -180.f);
    EXPECT_EQ(grid.gcps.back().lat, -90.f);
    EXPECT_EQ(grid.gcps.back().lon, 180.f);
    // The last point's i is 2048, the image width, so points lie on pixel edges up to the right
    // border.
    EXPECT_EQ(grid.gcps.back().i, 2048);
    for (const IDFDescriptor& resolution : sst[0].resolutions) {
        const Grid& g = resolution.grid;
        ASSERT_EQ(g.gcps.size(), size_t{g.nx} * g.ny);
        for (size_t k = 0; k + 1 < g.gcps.size(); ++k) {
            // Row ends are skipped, because the next point there starts the following row.
            if ((k + 1) % g.nx != 0) {
                ASSERT_LE(g.gcps[k + 1].lon - g.gcps[k].lon, 2.f) << resolution.width << " at " << k;
            }
            // This compares each point with the point one row below it.
            if (k + g.nx < g.gcps.size()) {
                ASSERT_LE(g.gcps[k].lat - g.gcps[k + g.nx].lat, 2.f) << resolution.width << " at " << k;
            }
        }
    }

    // Six-hourly wind: the one containing 13:00, or the five overlapping the day before.
    EXPECT_EQ(search(kWind, kMarch7Noon + 3600, kDay, true).size(), 1u);
    // Looking back a day from 13:00, the six-hourly granules starting at 12:00, 18:00, 00:00,
    // 06:00 and 12:00 overlap the window, which makes five.
    EXPECT_EQ(search(kWind, kMarch7Noon + 3600, kDay, false).size(), 5u);
    // At noon sharp the granule that starts then is the current one.
    auto noon = search(kWind, kMarch7Noon, kDay, true);
    ASSERT_EQ(noon.size(), 1u);
    EXPECT_EQ(noon[0].start, kMarch7Noon * 1000);
    EXPECT_EQ(search(kSwath, kMarch7Noon, kDay, false).size(), 2u);
    EXPECT_EQ(search(kDrifters, kMarch7Noon, kDay, false).size(), 1u);
    // A day before the start of the period nothing is found.
    EXPECT_TRUE(search(kSst, kPeriod - kDay, kDay, false).empty());
}

TEST_F(DemoPluginsTest, SeaSurfaceTemperatureFollowsItsFormula)
{
    GranuleMetadata granule = search(kSst, kMarch7Noon, kDay, true).at(0);
    ImageHandle image = load(granule, 0, {"sst"});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(info.dataType, BucketInfo::Float32);
    EXPECT_EQ(info.fillValues, std::vector<float>{-999.f});
    // Samples are Float32, stored row by row, 2048 per row.
    const auto* values = reinterpret_cast<const float*>(image->data());

    // The seasonal amplitude is 2 * sin(2π * 65 / 365.25) for day 65 of the year.
    const double season = 2.0 * std::sin(2.0 * std::numbers::pi * 65.0 / 365.25);
    int land = 0;
    // Only every 31st row and every 37th column are sampled, to keep the loop short.
    for (uint32_t j = 0; j < 1024; j += 31) {
        for (uint32_t i = 0; i < 2048; i += 37) {
            // Pixel centres: row j lies at latitude 90 - (j + 0.5) * 180 / 1024.
            double lat = (90.0 - (j + 0.5) * 180.0 / 1024) * kDegree;
            double lon = (-180.0 + (i + 0.5) * 360.0 / 2048) * kDegree;
            float value = values[j * 2048 + i];
            // Pixels where sin(3 lon) * cos(2 lat) exceeds 0.6 are land and hold the fill value
            // -999.
            if (std::sin(3 * lon) * std::cos(2 * lat) > 0.6) {
                EXPECT_EQ(value, -999.f);
                ++land;
                continue;
            }
            double expected = 271.15 + 30 * std::cos(lat) * std::cos(lat) + season * std::sin(lat) + 0.5 * std::cos(2 * lon);
            ASSERT_NEAR(value, expected, 1e-3) << i << "," << j;
        }
    }
    // At least 50 land samples ensure the mask branch is actually exercised.
    EXPECT_GT(land, 50);

    // The one-degree field of the same day.
    ImageHandle coarse = load(granule, 2, {"sst"});
    ASSERT_NE(coarse, nullptr);
    EXPECT_EQ(coarse->width, 360u);
    // Row 90, column 0 of the one-degree grid lies at latitude -0.5 and longitude -179.5. There
    // cos² is about 1 and the seasonal term is tiny, so the value is close to 271.15 + 30 + 0.5
    // cos(2 lon).
    EXPECT_NEAR(reinterpret_cast<const float*>(coarse->data())[90 * 360], 271.15 + 30 + 0.5 * std::cos(-2 * 179.5 * kDegree),
                0.05);
}

TEST_F(DemoPluginsTest, WindComponentsCombineIntoTwoFloatChannels)
{
    GranuleMetadata granule = search(kWind, kMarch7Noon + 3600, kDay, true).at(0);
    ImageHandle image = load(granule, 1, {"u", "v"});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.dataType, BucketInfo::Float32);
    const auto* values = reinterpret_cast<const float*>(image->data());
    // theta is the phase of the pattern: one full turn every 240 hours after kPeriod.
    const double theta = 2.0 * std::numbers::pi * (granule.start / 1000.0 - kPeriod) / 3600.0 / 240.0;
    // Level 1 is a 360 x 180 grid, so 64799 is its last pixel.
    for (uint32_t k : {0u, 12345u, 64799u}) {
        uint32_t i = k % 360;
        uint32_t j = k / 360;
        double lat = (90.0 - (j + 0.5)) * kDegree;
        double lon = (-180.0 + (i + 0.5)) * kDegree;
        // Channels are interleaved, so u is at 2k and v at 2k + 1.
        EXPECT_NEAR(values[2 * k], 8 * std::sin(2 * lat) * std::cos(lon + theta) + 4 * std::cos(lat), 1e-4);
        EXPECT_NEAR(values[2 * k + 1], 6 * std::cos(lat) * std::sin(2 * lon - theta), 1e-4);
    }
}

TEST_F(DemoPluginsTest, ASwathFollowsAPolarTrack)
{
    GranuleMetadata granule = current(kSwath);
    EXPECT_EQ(granule.dataModel, DataModel::YX);
    const IDFDescriptor& finest = granule.resolutions.at(0);
    ASSERT_EQ(finest.grid.nx, 13);
    ASSERT_EQ(finest.grid.ny, 121);
    // 13 columns times 121 scan lines give 1573 points.
    ASSERT_EQ(finest.grid.gcps.size(), 1573u);

    // The middle column runs from the far north to the far south in nearly
    // even steps (whole scan lines) of at most 2 degrees.
    std::vector<GCP> track;
    for (uint16_t l = 0; l < 121; ++l)
        track.push_back(finest.grid.gcps[l * 13 + 6]);
    EXPECT_GT(track.front().lat, 70.f);
    EXPECT_LT(track.back().lat, -70.f);
    double shortest = 1e9, longest = 0;
    for (size_t l = 1; l < track.size(); ++l) {
        EXPECT_LT(track[l].lat, track[l - 1].lat);
        double step = greatCircle(track[l - 1], track[l]);
        shortest = std::min(shortest, step);
        longest = std::max(longest, step);
    }
    // The longest step is less than 20 percent longer than the shortest.
    EXPECT_LT(longest / shortest, 1.2);
    EXPECT_LE(longest, 2.0);
    EXPECT_NEAR(greatCircle(finest.grid.gcps[60 * 13], finest.grid.gcps[60 * 13 + 12]), 20.0, 0.5);
    for (size_t c = 0; c + 1 < 13; ++c)
        EXPECT_LE(greatCircle(finest.grid.gcps[60 * 13 + c], finest.grid.gcps[60 * 13 + c + 1]), 2.0) << c;

    ImageHandle image = load(granule, 0, {"brightness"});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(info.dataType, BucketInfo::UInt8);
    EXPECT_EQ(info.scaleFactors, std::vector<float>{0.5f});
    // Rows with j % 64 == 63 hold 255, which is why the loop below skips them. The image is 256
    // bytes wide.
    EXPECT_EQ(image->data()[63 * 256 + 100], 255);
    for (const GCP& gcp : finest.grid.gcps) {
        if (gcp.j % 64 == 63)
            continue;
        double t = 200 + 100 * std::pow(std::cos(gcp.lat * kDegree), 2) + 5 * std::sin(4 * gcp.lon * kDegree);
        // With a scale factor of 0.5, the expected raw byte is floor((t - 180) / 0.5); for
        // example, t = 300 gives 240, and a tolerance of 1 is allowed.
        EXPECT_NEAR(image->data()[gcp.j * 256 + gcp.i], std::floor((t - 180) / 0.5), 1.0) << gcp.i << "," << gcp.j;
    }
}

TEST_F(DemoPluginsTest, ATrajectoryHasOneValuePerPoint)
{
    GranuleMetadata granule = current(kDrifters);
    EXPECT_EQ(granule.dataModel, DataModel::TimeAxis);
    const IDFDescriptor& points = granule.resolutions.at(0);
    // The trajectory has 73 points in a single row.
    EXPECT_EQ(points.grid.nx, 73);
    EXPECT_EQ(points.grid.ny, 1);
    ImageHandle image = load(granule, 0, {"speed"});
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, 73u);
    // The phase comes from the granule id modulo 100000, minus 1.
    const double index = static_cast<double>(granule.granuleId % 100000 - 1);
    const auto* values = reinterpret_cast<const float*>(image->data());
    EXPECT_NEAR(values[0], 0.5 + 0.3 * std::sin(index), 1e-6);
    // The phase advances by 12 over 72 steps, that is 1/6 per point.
    EXPECT_NEAR(values[72], 0.5 + 0.3 * std::sin(12.0 + index), 1e-6);
}

TEST_F(DemoPluginsTest, NearestDataAroundAGapDay)
{
    // 2025-01-06 (no sea surface temperature) at noon.
    const uint64_t noon = kPeriod + 5 * kDay + kDay / 2;
    uint64_t previous = 0, next = 0;
    ASSERT_TRUE(data.mediator.searchPrevNext(noon, {{2, kSst}}, previous, next, 1));
    // The nearest data lies one day on either side.
    EXPECT_EQ(previous, noon - kDay);
    EXPECT_EQ(next, noon + kDay);

    bool found = false;
    IndexHandle* index = plugins.sources.model.getIndex(2, found);
    uint64_t bound = 0;
    ASSERT_TRUE(index->instance->searchClosestBound(noon, {{2, kSst}}, bound));
    // The closest bound is one second before the start of the gap day.
    EXPECT_EQ(bound, noon - kDay / 2 - 1);
}

TEST_F(DemoPluginsTest, UnknownUrisAndFieldsAreRefused)
{
    bool found = false;
    DatastreamHandle* datastream = plugins.sources.model.getDatastream(2, found);
    FieldStorage storage;
    // 99999 is a granule index the plug-in does not know.
    EXPECT_FALSE(datastream->instance->loadData({2, 1}, "embedded/1/99999/2048x1024", {"sst"}, DataModel::LatLon, storage));
    // 100x100 is not a size the plug-in offers.
    EXPECT_FALSE(datastream->instance->loadData({2, 1}, "embedded/1/0/100x100", {"sst"}, DataModel::LatLon, storage));
    // A single unknown field refuses the whole request.
    EXPECT_FALSE(datastream->instance->loadData({2, 1}, "embedded/1/0/360x180", {"sst", "nope"}, DataModel::LatLon,
                                                storage));
    // None of the refused loads left anything in the storage.
    EXPECT_TRUE(storage.empty());
}
