/*
 * Checks GPUDataBuilder::build end to end: each test hands it a raw sample buffer, a BucketInfo
 * describing the samples and a Grid of GCPs, then inspects the DataSet it returns. The checks
 * cover the validity mask and hole filling, placement of the GCP grid on the sphere, the inversion
 * flags, the bounding box across the antimeridian, debug logging, reuse of pooled blocks, and
 * degenerate or missing input. makeGrid lays GCPs out from a (column, row) to (lon, lat) function,
 * bucket gives neutral per-channel scaling, build wraps one call with a fixed id and resolution,
 * and samples copies an Image's bytes into a typed vector for comparison.
 */
#include "renderers/GPUDataBuilder.h"

#include "data/CollectionCfg.h"
#include "data/Grid.h"
#include "engine/BucketInfo.h"
#include "globe/DataSet.h"
#include "globe/Ellipsoid.h"
#include "runtime/BlockPool.h"
#include "support/LogCapture.h"

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace Vorlanex;

namespace {

// nx x ny GCPs; GCP (c, r) stands for pixel (c, r) and lies at place(c, r) = (lon, lat).
Grid makeGrid(uint16_t nx, uint16_t ny, const std::function<std::pair<float, float>(int, int)>& place)
{
    // GCPs are pushed row by row, so GCP (c, r) sits at index r * nx + c; in a 3 x 3 grid, index 5
    // is column 2 of row 1, which the sphere test reads back through gcpI and gcpJ.
    Grid grid{nx, ny, {}};
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) {
            auto [lon, lat] = place(c, r);
            // place returns (lon, lat), but a GCP takes latitude first, then longitude, then its
            // column and row.
            grid.gcps.push_back({lat, lon, static_cast<uint16_t>(c), static_cast<uint16_t>(r)});
        }
    return grid;
}

// Latitudes falling with the pixel row, longitudes growing with the column.
Grid northUpGrid(uint16_t nx, uint16_t ny)
{
    // For 2 x 2 this gives (0, 40), (10, 40), (0, 30), (10, 30), which is the logged range
    // "latitudes 30 to 40, longitudes 0 to 10, last at pixel 1 1".
    return makeGrid(nx, ny, [](int c, int r) { return std::pair{10.f * c, 40.f - 10.f * r}; });
}

// Offset 0 and scale 1 for every channel make physical values equal to raw ones; only one fill
// value is set, whatever the channel count. The tests pass dataType 4 with float samples and 1
// with bytes.
BucketInfo bucket(uint16_t width, uint16_t height, uint32_t dataType, float fill, uint8_t channels = 1)
{
    BucketInfo info;
    info.channels = channels;
    info.width = width;
    info.height = height;
    info.dataType = dataType;
    info.offsets.assign(channels, 0.f);
    info.scaleFactors.assign(channels, 1.f);
    info.fillValues = {fill};
    return info;
}

// Each call uses a fresh builder, so no pooled blocks pass between these builds; the fixed id and
// resolution 250 let a test check that they are carried into the DataSet, whose raw pointer is
// taken over here.
std::unique_ptr<DataSet> build(const void* values, const BucketInfo& info, const Grid& grid,
                               const CollectionCfg& collection = {})
{
    GPUDataBuilder builder;
    return std::unique_ptr<DataSet>(builder.build(values, info, collection, RenderableId(true, 1, 2, 3, 4, 5), grid, 250.f));
}

template <typename T>
std::vector<T> samples(const Image& image)
{
    // The element count is the image's byte size divided by sizeof(T); the mask is read as bytes,
    // one per pixel.
    std::vector<T> out(image.byteSize() / sizeof(T));
    std::memcpy(out.data(), image.data(), image.byteSize());
    return out;
}

std::vector<uint8_t> maskOf(const DataSet& dataSet)
{
    return samples<uint8_t>(*dataSet.mask);
}

TEST(GPUDataBuilder, FillsAFloatHoleWithTheMeanOfItsValidNeighbours)
{
    const std::vector<float> values{1, 2, 3, 4, -999, 6, 7, 8, 9};
    // A 3 x 3 image with a 2 x 2 grid: the tests pair image sizes and GCP grids freely.
    auto dataSet = build(values.data(), bucket(3, 3, 4, -999.f), northUpGrid(2, 2));

    EXPECT_EQ(maskOf(*dataSet), (std::vector<uint8_t>{255, 255, 255, 255, 0, 255, 255, 255, 255}));
    // The centre hole (-999) gets the mean of its eight neighbours, (1 + 2 + 3 + 4 + 6 + 7 + 8 +
    // 9) / 8 = 5, yet its mask entry stays 0.
    EXPECT_EQ(samples<float>(*dataSet->data), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(dataSet->data->dataType, 4u);
    EXPECT_TRUE(dataSet->data->filled);
    EXPECT_EQ(dataSet->mask->dataType, 1u);
    EXPECT_FLOAT_EQ(dataSet->glFactor, 1.f);
    EXPECT_EQ(dataSet->id, RenderableId(true, 1, 2, 3, 4, 5));
    EXPECT_FLOAT_EQ(dataSet->resolution, 250.f);
}

TEST(GPUDataBuilder, FillsAByteHoleInPhysicalUnitsAndLeavesBordersAlone)
{
    // Physical neighbours 6, 11, 16, 21, 31, 36, 41, 46: mean 26, raw (26 - 1) / 0.5.
    const std::vector<uint8_t> values{10, 20, 30, 40, 0, 60, 70, 80, 90};
    BucketInfo info = bucket(3, 3, 1, 0.f);
    info.offsets = {1.f};
    info.scaleFactors = {0.5f};
    auto dataSet = build(values.data(), info, northUpGrid(2, 2));
    EXPECT_EQ(samples<uint8_t>(*dataSet->data), (std::vector<uint8_t>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
    EXPECT_EQ(maskOf(*dataSet)[4], 0) << "a filled pixel stays invalid";
    // Bytes give a glFactor of 255 where floats gave 1.
    EXPECT_FLOAT_EQ(dataSet->glFactor, 255.f);

    // Border holes are never filled; an interior hole next to another one
    // takes only its valid neighbours.
    const std::vector<float> edge{-1, 2, 3, 4, 5, -1, -1, 8, 9, 10, 11, 12};
    // The 4 x 3 image has holes at indices 0, 5 and 6; index 0 is on the border and stays -1.
    auto edged = build(edge.data(), bucket(4, 3, 4, -1.f), northUpGrid(2, 2));
    std::vector<float> filled = samples<float>(*edged->data);
    EXPECT_FLOAT_EQ(filled[0], -1.f);
    // Index 5 has the holes 0 and 6 among its eight neighbours, leaving six values.
    EXPECT_FLOAT_EQ(filled[5], (2 + 3 + 5 + 9 + 10 + 11) / 6.f);
    // Index 6 averages seven values and leaves out index 5 even though 5 was filled, so means come
    // from the values as given, not from ones filled in the same pass.
    EXPECT_FLOAT_EQ(filled[6], (2 + 3 + 4 + 8 + 10 + 11 + 12) / 7.f);
}

TEST(GPUDataBuilder, MasksSamplesNearTheFillValue)
{
    struct Case {
        float sample;
        float fill;
        uint8_t mask;
    };
    // Floats near the fill value count as fill: 1000.5 is masked against 1000 but 1002 is not, and
    // 0.0005 is masked against 0 but 0.01 is not. A NaN sample against a NaN fill stays valid.
    const Case cases[] = {
        {1000.5f, 1000.f, 0}, {1002.f, 1000.f, 255}, {-999.f, -999.f, 0},
        {0.0005f, 0.f, 0},    {0.01f, 0.f, 255},     {NAN, NAN, 255},
    };
    for (const Case& c : cases) {
        // The 1 x 1 image is paired with a 2 x 2 grid; only the single mask entry is checked.
        auto dataSet = build(&c.sample, bucket(1, 1, 4, c.fill), northUpGrid(2, 2));
        EXPECT_EQ(maskOf(*dataSet)[0], c.mask) << c.sample << " against " << c.fill;
    }

    // Bytes compare exactly, and any channel equal to the fill value hides the pixel.
    const std::vector<uint8_t> bytes{7, 8, 9, 8, 9, 9};
    // Two interleaved channels give the pixels (7, 8), (9, 8) and (9, 9); the first two carry the
    // fill value 8 in one channel.
    auto dataSet = build(bytes.data(), bucket(3, 1, 1, 8.f, 2), northUpGrid(2, 2));
    EXPECT_EQ(maskOf(*dataSet), (std::vector<uint8_t>{0, 0, 255}));
}

TEST(GPUDataBuilder, OtherDataTypesAreCarriedButNeverShown)
{
    const std::vector<uint8_t> values{1, 2, 3, 4, 0, 6, 7, 8, 9};
    // dataType 2 is neither of the float or byte types used above: every mask entry is 0, and the
    // 0 at the centre is left as it was.
    auto dataSet = build(values.data(), bucket(3, 3, 2, 0.f), northUpGrid(2, 2));
    EXPECT_EQ(maskOf(*dataSet), std::vector<uint8_t>(9, 0));
    EXPECT_EQ(samples<uint8_t>(*dataSet->data), values) << "no hole filling";
    EXPECT_EQ(dataSet->data->dataType, 2u);
}

TEST(GPUDataBuilder, PlacesTheGridOnTheSphere)
{
    // 3 x 3 GCPs from (0, 40) to (20, 20); pixel rows run south.
    Grid grid = northUpGrid(3, 3);
    const float value = 1.f;
    auto dataSet = build(&value, bucket(1, 1, 4, -1.f), grid);

    ASSERT_EQ(dataSet->lons.size(), 9u);
    EXPECT_EQ(dataSet->gcpCols, 3u);
    EXPECT_EQ(dataSet->gcpRows, 3u);
    EXPECT_EQ(dataSet->gcpI[5], 2);
    EXPECT_EQ(dataSet->gcpJ[5], 1);
    auto point = [](float lon, float lat) {
        // 0.017453292 converts degrees to radians, the unit that lonLatToCartesian and the tile
        // bounds use.
        return lonLatToCartesian(lon * 0.017453292f, lat * 0.017453292f);
    };
    // Corners run from the first GCP along the first row, to the last GCP, then back to the start
    // of the last row, each with w = 1.
    const float expected[4][2] = {{0, 40}, {20, 40}, {20, 20}, {0, 20}};
    for (int c = 0; c < 4; ++c) {
        glm::vec3 p = point(expected[c][0], expected[c][1]);
        EXPECT_NEAR(glm::distance(glm::vec3(dataSet->corners[c]), p), 0.f, 1e-6) << "corner " << c;
        EXPECT_FLOAT_EQ(dataSet->corners[c].w, 1.f);
    }
    // Column 1 of row 0 (the row before the middle one).
    EXPECT_NEAR(glm::distance(glm::vec3(dataSet->center), point(10, 40)), 0.f, 1e-6);
    EXPECT_NEAR(glm::length(dataSet->normal), 1.f, 1e-5);
    // The normal is checked against the middle GCP (10, 30); a dot product above 0.9 with this
    // unit normal means it leans outwards there.
    EXPECT_GT(glm::dot(dataSet->normal, point(10, 30)), 0.9f) << "points away from the globe's centre";
    glm::vec4 midpoint = (dataSet->corners[0] + dataSet->corners[2]) * 0.5f;
    EXPECT_NEAR(glm::distance(dataSet->diagonalMidpoint, midpoint), 0.f, 1e-6);

    // bbox holds the longitude minimum, latitude minimum, longitude maximum and latitude maximum
    // in degrees, while the tile bounds below are in radians.
    EXPECT_EQ((std::vector<float>(dataSet->bbox, dataSet->bbox + 4)), (std::vector<float>{0, 20, 20, 40}));
    ASSERT_EQ(dataSet->tiles.size(), 1u);
    EXPECT_FLOAT_EQ(dataSet->tiles[0]->west, 0.f);
    EXPECT_FLOAT_EQ(dataSet->tiles[0]->north, 40.f * 0.017453292f);
    EXPECT_FLOAT_EQ(dataSet->tiles[0]->east, 20.f * 0.017453292f);
    EXPECT_FLOAT_EQ(dataSet->tiles[0]->south, 20.f * 0.017453292f);
    EXPECT_TRUE(dataSet->yInverted) << "latitude falls as the pixel row grows";
}

TEST(GPUDataBuilder, TellsWhetherTheImageRunsAgainstLatitudeOrLongitude)
{
    struct Case {
        const char* name;
        std::function<std::pair<float, float>(int, int)> place;
        bool xInverted;
        bool yInverted;
    };
    // xInverted follows longitude falling as the column i grows, and yInverted follows latitude
    // falling as the row j grows; each case uses a 5 x 5 grid.
    const Case cases[] = {
        {"latitude falls as j grows", [](int c, int r) { return std::pair{10.f * c, 40.f - 10.f * r}; }, false, true},
        {"latitude grows with j", [](int c, int r) { return std::pair{10.f * c, 10.f * r}; }, false, false},
        {"longitude falls as i grows", [](int c, int r) { return std::pair{-10.f * c, 10.f * r}; }, true, false},
    };
    for (const Case& c : cases) {
        const float value = 1.f;
        auto dataSet = build(&value, bucket(1, 1, 4, -1.f), makeGrid(5, 5, c.place));
        EXPECT_EQ(dataSet->xInverted, c.xInverted) << c.name;
        EXPECT_EQ(dataSet->yInverted, c.yInverted) << c.name;
    }
}

TEST(GPUDataBuilder, TrendsUseTheFirstQuarterOfEachBorderLine)
{
    // Fewer than 4 GCPs per row: every step counts (2 per row); with 8 only the first 2.
    struct Case {
        uint16_t nx;
        const char* firstRow;
        const char* lastRow;
    };
    // Rows of 3 and 8 GCPs log the same counts because 8 / 4 = 2 steps are read, as many as a row
    // of 3 has in all; a row of 2 has a single step.
    const Case cases[] = {{3, "First row lon trend: 2", "Last row lon trend: 4"},
                          {8, "First row lon trend: 2", "Last row lon trend: 4"},
                          {2, "First row lon trend: 1", "Last row lon trend: 2"}};
    for (const Case& c : cases) {
        TestSupport::LogCapture log;
        const float value = 1.f;
        build(&value, bucket(1, 1, 4, -1.f), northUpGrid(c.nx, 3));
        EXPECT_TRUE(log.contains(c.firstRow, "debug")) << c.nx;
        EXPECT_TRUE(log.contains(c.lastRow, "debug")) << c.nx;
    }

    // A row whose later steps turn back is still read by its first quarter.
    Grid grid = makeGrid(8, 2, [](int c, int r) { return std::pair{c < 2 ? 10.f * c : 100.f - 10.f * c, 1.f * r}; });
    const float value = 1.f;
    // The row's longitudes are 0, 10, 80, 70, 60, 50, 40 and 30. Its first quarter, the steps 0 to
    // 10 and 10 to 80, rises, so xInverted stays false even though the other five steps fall.
    auto dataSet = build(&value, bucket(1, 1, 4, -1.f), grid);
    EXPECT_FALSE(dataSet->xInverted);
}

TEST(GPUDataBuilder, WidensTheBoxOfALocalGridAcrossTheAntimeridian)
{
    // Longitudes 170, 180, -170 along the rows.
    auto place = [](int c, int r) {
        // Columns 0, 1 and 2 give 170, 180 and 190, and 190 wraps to -170; rows give latitudes 10,
        // 5 and 0.
        float lon = 170.f + 10.f * c;
        return std::pair{lon > 180.f ? lon - 360.f : lon, 10.f - 5.f * r};
    };
    struct Case {
        bool local;
        bool xSeamless;
        float lonMin;
        float lonMax;
        bool logged;
    };
    // A local, non-seamless grid has its box widened past 180 to 190 and logs the rising-longitude
    // message; a seamless or non-local one keeps the plain -170 to 180 span.
    const Case cases[] = {{true, false, 170.f, 190.f, true},
                          {true, true, -170.f, 180.f, false},
                          {false, false, -170.f, 180.f, false}};
    for (const Case& c : cases) {
        TestSupport::LogCapture log;
        CollectionCfg collection;
        collection.local = c.local;
        collection.xSeamless = c.xSeamless;
        const float value = 1.f;
        auto dataSet = build(&value, bucket(1, 1, 4, -1.f), makeGrid(3, 3, place), collection);
        EXPECT_FLOAT_EQ(dataSet->bbox[0], c.lonMin) << c.local << c.xSeamless;
        EXPECT_FLOAT_EQ(dataSet->bbox[2], c.lonMax) << c.local << c.xSeamless;
        EXPECT_FLOAT_EQ(dataSet->bbox[1], 0.f);
        EXPECT_FLOAT_EQ(dataSet->bbox[3], 10.f);
        EXPECT_EQ(log.contains("Longitudes are supposed to increase between these two corners but that is not the case",
                               "debug"),
                  c.logged);
        EXPECT_EQ(dataSet->local, c.local);
        EXPECT_EQ(dataSet->xSeamless, c.xSeamless);
    }

    // Longitudes meant to fall: -160 .. -180, then 170, 160 as i grows.
    Grid falling = makeGrid(5, 3, [](int c, int r) {
        float lon = -160.f - 10.f * c;
        // Columns give -160, -170 and -180, then -190 and -200, which wrap to 170 and 160.
        return std::pair{lon < -180.f ? lon + 360.f : lon, 10.f - 5.f * r};
    });
    TestSupport::LogCapture log;
    CollectionCfg collection;
    collection.local = true;
    const float value = 1.f;
    auto dataSet = build(&value, bucket(1, 1, 4, -1.f), falling, collection);
    EXPECT_TRUE(log.contains("Longitudes are supposed to decrease between these two corners but that is not the case"));
    // With longitudes meant to fall, the local box reaches down to 160 - 360 = -200.
    EXPECT_FLOAT_EQ(dataSet->bbox[0], -200.f);
    EXPECT_FLOAT_EQ(dataSet->bbox[2], -160.f);
}

TEST(GPUDataBuilder, LogsEveryStepAtDebugLevelInLinesPerDataSet)
{
    TestSupport::LogCapture log;
    const float value = 1.f;
    build(&value, bucket(1, 1, 4, -1.f), northUpGrid(2, 2));
    EXPECT_TRUE(log.contains("Create new dataset"));
    EXPECT_TRUE(log.contains("Number of GCPs: 4 2x2"));
    const std::string id = fmt::format("{}", RenderableId(true, 1, 2, 3, 4, 5));
    EXPECT_TRUE(log.contains("GCPs of " + id + ": latitudes 30 to 40, longitudes 0 to 10, last at pixel 1 1"));
    EXPECT_TRUE(log.contains("lon_size 2 / lat_size 2"));
    EXPECT_TRUE(log.contains("Bbox: 30 0, 40 10 [Y-inverted: true, X-inverted: false]"));
    EXPECT_TRUE(log.contains("Copy data from void*"));
    EXPECT_TRUE(log.contains("Compute mask"));
    // Only lines from the Image source may be above debug level.
    for (const auto& line : log.lines()) {
        if (line.source != "Image") {
            EXPECT_EQ(line.level, "debug") << line.message;
        }
    }

    // As many lines for a grid of 40 000 points as for one of 4.
    const size_t small = log.lines().size();
    log.clear();
    const std::vector<float> values(200 * 200, 1.f);
    build(values.data(), bucket(200, 200, 4, -1.f), northUpGrid(200, 200));
    // 200 x 200 = 40 000 GCPs log as many lines as 2 x 2, so nothing is logged per GCP.
    EXPECT_EQ(log.lines().size(), small);
}

TEST(GPUDataBuilder, DegenerateInputsStayInsideTheirArrays)
{
    const std::vector<float> values(6, 1.f);
    struct Case {
        const char* name;
        Grid grid;
        uint32_t cols;
        uint32_t rows;
    };
    // shortList keeps 7 of the 9 GCPs of a 3 x 3 grid; such a list yields no GCPs at all, 0 x 0.
    Grid shortList = northUpGrid(3, 3);
    shortList.gcps.resize(7);
    const Case cases[] = {{"one row", northUpGrid(4, 1), 4, 1},
                          {"one column", northUpGrid(1, 4), 1, 4},
                          {"one GCP", northUpGrid(1, 1), 1, 1},
                          {"no GCP", Grid{}, 0, 0},
                          {"list shorter than the grid", shortList, 0, 0}};
    for (const Case& c : cases) {
        CollectionCfg collection;
        collection.local = true;
        // Every case uses a 3 x 2 image of ones with fill -1, so the mask is all valid whatever
        // the grid.
        auto dataSet = build(values.data(), bucket(3, 2, 4, -1.f), c.grid, collection);
        EXPECT_EQ(dataSet->gcpCols, c.cols) << c.name;
        EXPECT_EQ(dataSet->gcpRows, c.rows) << c.name;
        EXPECT_EQ(dataSet->lons.size(), size_t{c.cols} * c.rows) << c.name;
        EXPECT_EQ(dataSet->gcpJ.size(), size_t{c.cols} * c.rows) << c.name;
        // The normal and the box must stay finite even with no GCP, a single GCP, or a single row
        // or column.
        for (float component : {dataSet->normal.x, dataSet->normal.y, dataSet->normal.z, dataSet->bbox[0], dataSet->bbox[3]})
            EXPECT_TRUE(std::isfinite(component)) << c.name;
        EXPECT_EQ(maskOf(*dataSet), std::vector<uint8_t>(6, 255)) << c.name;
    }
    // A single row still faces outwards.
    const float value = 1.f;
    auto row = build(&value, bucket(1, 1, 4, -1.f), northUpGrid(3, 1));
    EXPECT_NEAR(glm::length(row->normal), 1.f, 1e-5);
    // A 3 x 1 grid still gets a unit normal whose dot product with the centre point exceeds 0.99.
    EXPECT_GT(glm::dot(row->normal, glm::vec3(row->center)), 0.99f);
}

// The data sets the scene drops lend their blocks to the next build, which
// gets them filled with its own values and mask; those of a data set still
// shown are never handed out.
TEST(GPUDataBuilder, DroppedDataSetsLendTheirBlocksToTheNextBuild)
{
    std::vector<float> holes(512 * 512, 1.f);
    // Every seventh sample is a hole, so the dropped data set's blocks hold filled values and a
    // mask with zeros before they are lent out.
    for (size_t p = 0; p < holes.size(); p += 7)
        holes[p] = -1.f;
    const std::vector<float> full(512 * 512, 2.f);
    const BucketInfo info = bucket(512, 512, 4, -1.f);
    const Grid grid = northUpGrid(2, 2);
    GPUDataBuilder builder;
    auto make = [&](const std::vector<float>& values) {
        return std::unique_ptr<DataSet>(builder.build(values.data(), info, {}, RenderableId(), grid, 1.f));
    };

    auto shown = make(full);
    auto dropped = make(holes);
    // Two builds take one data block and one mask block each, 4 in all.
    EXPECT_EQ(builder.blocks()->counts().created, 4u);
    EXPECT_NE(dropped->data->data(), shown->data->data());
    const uint8_t* data = dropped->data->data();
    const uint8_t* mask = dropped->mask->data();
    // Dropping the data set hands its two blocks back to the builder's pool; the shown one keeps
    // its own.
    dropped.reset();

    auto next = make(full);
    EXPECT_EQ(next->data->data(), data);
    EXPECT_EQ(next->mask->data(), mask);
    // The lent blocks are fully rewritten: every sample is 2 and every mask entry valid, with
    // nothing left from the holes.
    EXPECT_EQ(samples<float>(*next->data), full);
    EXPECT_EQ(maskOf(*next), std::vector<uint8_t>(full.size(), 255));
    const BlockPool::Counts counts = builder.blocks()->counts();
    EXPECT_EQ(counts.created, 4u);
    EXPECT_EQ(counts.reused, 2u);
    // Both lent blocks were taken again, so the pool holds none.
    EXPECT_EQ(counts.heldBlocks, 0u);
}

TEST(GPUDataBuilder, MissingValuesOrSizesGiveAnEmptyButSafeDataSet)
{
    // No value buffer: nothing is read and nothing is shown.
    {
        TestSupport::LogCapture log;
        auto dataSet = build(nullptr, bucket(3, 3, 4, -1.f), northUpGrid(2, 2));
        // Without values every pixel is masked, and at least one line is logged at error level.
        EXPECT_EQ(maskOf(*dataSet), std::vector<uint8_t>(9, 0));
        bool error = false;
        for (const auto& line : log.lines())
            error = error || line.level == "error";
        EXPECT_TRUE(error);
    }
    // A zero width: both images stay empty.
    {
        auto dataSet = build(nullptr, bucket(0, 3, 4, -1.f), northUpGrid(2, 2));
        // A zero width leaves both images without storage, so data() gives null.
        EXPECT_EQ(dataSet->data->data(), nullptr);
        EXPECT_EQ(dataSet->mask->data(), nullptr);
    }
    // No channel: no data, every pixel valid.
    {
        // Zero channels give no data block, yet the mask covers all 2 x 2 pixels as valid.
        auto dataSet = build(nullptr, bucket(2, 2, 4, -1.f, 0), northUpGrid(2, 2));
        EXPECT_EQ(dataSet->data->data(), nullptr);
        EXPECT_EQ(maskOf(*dataSet), std::vector<uint8_t>(4, 255));
    }
    // Per-channel lists shorter than the channels: offset 0, scale 1.
    {
        const std::vector<float> values{1, 2, 3, 4};
        BucketInfo info = bucket(2, 1, 4, -1.f, 2);
        info.offsets = {5.f};
        info.scaleFactors.clear();
        info.fillValues.clear();
        auto dataSet = build(values.data(), info, northUpGrid(2, 2));
        // Missing entries are padded: the second channel's offset becomes 0, and both scales
        // become 1.
        EXPECT_EQ(dataSet->offsets, (std::vector<float>{5.f, 0.f}));
        EXPECT_EQ(dataSet->scaleFactors, (std::vector<float>{1.f, 1.f}));
        EXPECT_EQ(maskOf(*dataSet), (std::vector<uint8_t>{255, 255})) << "no fill value masks nothing";
    }
}

} // namespace
