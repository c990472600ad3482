// Extraction inside polygons and along polylines, over a global field whose
// every value names its own data pixel.
#include "GLFixture.h"

#include "data/CollectionCfg.h"
#include "data/Grid.h"
#include "data/RenderingCfg.h"
#include "engine/BucketInfo.h"
#include "engine/ColormapManager.h"
#include "globe/DataSet.h"
#include "globe/EditablePolyline.h"
#include "globe/ExtractionSupport.h"
#include "globe/IScene.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/SelectionManager.h"
#include "globe/TransectTarget.h"
#include "renderers/GPUDataBuilder.h"
#include "support/LogCapture.h"

#include <GL/glew.h>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using Vorlanex::ExtractionBucket;
using Vorlanex::RenderableId;

namespace {

// The window is kSize × kSize pixels, and the shapes below are drawn inside that square.
constexpr int kSize = 128;
// The field: 72 x 36 pixels of 5 degrees, from longitude -180 and latitude 90.
constexpr int kColumns = 72;
constexpr int kRows = 36;
constexpr float kDegrees = 5.f;
// Column 38 (longitude 10 to 15) holds no data.
constexpr int kMissingColumn = 38;
// The fill value the tests pass to the extraction and then look for in its output.
constexpr float kFill = 7.f;

// The physical value of pixel (column, row): both read back from it.
float valueOf(int column, int row)
{
    // The row goes in the thousands and the column below them: pixel (3, 17) holds 17003, which
    // pixelNamed turns back into (3, 17).
    return static_cast<float>(column + 1000 * row);
}

std::shared_ptr<DataSet> globalField(const RenderableId& id)
{
    // Values are row-major, with row 0 at latitude 90; the missing column gets -1, the same value
    // listed in info.fillValues.
    std::vector<float> values(kColumns * kRows);
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
            values[row * kColumns + column] = column == kMissingColumn ? -1.f : valueOf(column, row);
    Vorlanex::BucketInfo info;
    info.channels = 1;
    info.width = kColumns;
    info.height = kRows;
    info.dataType = Vorlanex::BucketInfo::Float32;
    info.offsets = {0.f};
    info.scaleFactors = {1.f};
    info.fillValues = {-1.f};
    // Points on the pixels' corners, every pixel.
    Vorlanex::Grid grid;
    // (kColumns + 1) × (kRows + 1) = 73 × 37 points, one for each pixel corner.
    grid.nx = kColumns + 1;
    grid.ny = kRows + 1;
    // j steps down from latitude 90 and i steps up from longitude -180, 5 degrees at a time,
    // matching the pixel layout of the values.
    for (int j = 0; j <= kRows; ++j)
        for (int i = 0; i <= kColumns; ++i)
            grid.gcps.push_back({90.f - kDegrees * j, -180.f + kDegrees * i, static_cast<uint16_t>(i),
                                 static_cast<uint16_t>(j)});
    GPUDataBuilder builder;
    return std::shared_ptr<DataSet>(builder.build(values.data(), info, Vorlanex::CollectionCfg(), id, grid, 1e5f));
}

Vorlanex::RenderingCfg rasterCfg(const RenderableId& id)
{
    Vorlanex::RenderingCfg cfg;
    cfg.id = id;
    cfg.rendered = true;
    cfg.opacity = 1.f;
    cfg.zIndex = 1.f;
    cfg.color = {0, 255, 0};
    cfg.renderMethod = Vorlanex::RenderRaster;
    return cfg;
}

// The data pixel a value names: (column, row).
glm::ivec2 pixelNamed(float value)
{
    // Rounds first, because the values come back from the GPU as floats: 17003 gives column 3 and
    // row 17.
    int v = static_cast<int>(std::lround(value));
    return {v % 1000, v / 1000};
}

// Where that data pixel's centre lies: (longitude, latitude).
glm::vec2 centreOf(glm::ivec2 pixel)
{
    // Pixel (38, 17), in the missing column, is centred at longitude -180 + 38.5 × 5 = 12.5 and
    // latitude 90 - 17.5 × 5 = 2.5; the tests use 12.5 to recognise that column.
    return {-180.f + (static_cast<float>(pixel.x) + 0.5f) * kDegrees, 90.f - (static_cast<float>(pixel.y) + 0.5f) * kDegrees};
}

const float* pixelAt(const Vorlanex::Image& image, uint32_t column, uint32_t row)
{
    // Extracted images hold four floats per pixel, row-major from the first row: in an image 41
    // pixels wide, (0, 40) starts at float (40 × 41 + 0) × 4 = 6560.
    return reinterpret_cast<const float*>(image.data()) + (size_t{row} * image.width + column) * 4;
}

// (longitude, latitude) at a pixel of a polygon's crop, from its 4 x 4
// ground control points (bilinear inside their cells).
glm::vec2 mapped(const ExtractionBucket& bucket, float column, float row)
{
    // The 16 GCPs form a 4 × 4 lattice stored row by row, and the spacing is read from the first
    // two columns and the first two rows.
    const std::vector<Vorlanex::GCP>& g = bucket.gcps;
    const float step[2] = {static_cast<float>(g[1].i - g[0].i), static_cast<float>(g[4].j - g[0].j)};
    // The cell index is clamped to 2, so the last column and row fall into the last cell with u or
    // v equal to 1. With columns at 0, 13, 26 and 39, column 39 gives c = min(2, 3) = 2 and u =
    // (39 - 26) / 13 = 1.
    const int c = std::min(2, static_cast<int>(column / step[0]));
    const int r = std::min(2, static_cast<int>(row / step[1]));
    const float u = (column - static_cast<float>(g[r * 4 + c].i)) / step[0];
    const float v = (row - static_cast<float>(g[r * 4 + c].j)) / step[1];
    auto at = [&](int k) { return glm::vec2(g[k].lon, g[k].lat); };
    const int k = r * 4 + c;
    // Blends bilinearly between the cell's corner k, its right neighbour k + 1, and k + 4 and k +
    // 5 in the next lattice row.
    return (1 - v) * ((1 - u) * at(k) + u * at(k + 1)) + v * ((1 - u) * at(k + 4) + u * at(k + 5));
}

} // namespace

class ExtractionTest : public GLTestSupport::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        // Stops here if the base fixture's setup failed fatally.
        if (HasFatalFailure())
            return;
        resources.worldMapPath = std::string(VORLANEX_DEMO_WORKSPACE) + "/images/black.png";
        renderer = std::make_unique<MapRenderer>();
        ASSERT_TRUE(renderer->initialize("OpenGL3", kSize, kSize, &colormaps, &resources, 1.f));
        map = renderer->map.get();
        ShapeDrawing& shapes = *map->shapeDrawing;
        // New polygons and polylines take these ids; the polyline tests later look the polyline up
        // as RenderableId(true, 1, 2, 1, 1, 0).
        shapes.polygonVariable = shapes.polygonTemplate = RenderableId(true, 1, 1, 1, 1, 0);
        shapes.polylineVariable = shapes.polylineTemplate = RenderableId(true, 1, 2, 1, 1, 0);
        // The field is added as an opaque raster, and the scene is rendered once before each test
        // runs.
        map->addDataSet(globalField(field), rasterCfg(field));
        renderer->render();
    }

    void TearDown() override
    {
        // The renderer is released before the fixture's own teardown runs.
        renderer.reset();
        GLFixture::TearDown();
    }

    // A shape of middle clicks at window pixels, finished as a polygon or a polyline.
    void drawShape(const std::vector<glm::ivec2>& points, bool polygon)
    {
        // Each point is a cursor move followed by a press and a release of button 2.
        for (const glm::ivec2& p : points) {
            renderer->onCursorPos(p.x, p.y);
            renderer->onMouseButton(2, 1, 0);
            renderer->onMouseButton(2, 0, 0);
        }
        // The final key event finishes the shape, and its last argument is 1 for a polygon and 0
        // for a polyline; the render that follows draws the result.
        renderer->onKey(257, 36, 1, polygon ? 1 : 0);
        renderer->render();
    }

    // absent gets a fill value but is shown nowhere, so the extraction must drop its bucket rather
    // than fill it.
    MapMain::ExtractionBuckets bucketsOf(std::vector<float> fillValues)
    {
        MapMain::ExtractionBuckets buckets;
        buckets[field].fillValues = std::move(fillValues);
        buckets[absent].fillValues = {kFill};
        return buckets;
    }

    glm::ivec2 windowOf(const glm::vec3& point)
    {
        // Projects a model point with the same camera matrix and viewport the extraction uses;
        // window starts at -1, so a result that was never set shows as (-1, -1).
        const glm::mat4 m = ExtractionSupport::cameraMatrix(map->context.get(), *map->scene);
        glm::vec2 window(-1.f);
        ExtractionSupport::windowPosition(m, map->viewport, point, window);
        return {static_cast<int>(window.x), static_cast<int>(window.y)};
    }

    // Captures log lines so that the long-path test can look for its warning.
    Vorlanex::TestSupport::LogCapture log;
    Vorlanex::ColormapManager colormaps;
    std::unique_ptr<MapRenderer> renderer;
    MapMain* map = nullptr;
    const RenderableId field{true, 7, 1, 7, 42, 0};
    // Shown nowhere: it never gets a value.
    const RenderableId absent{true, 7, 1, 7, 43, 0};
};

TEST_F(ExtractionTest, APolygonGetsTheValuesInsideItAndFillValuesAroundThem)
{
    // A triangle pointing up, over longitudes -20 to 20 around the equator.
    drawShape({{44, 84}, {84, 84}, {64, 44}}, true);
    // A program left in use by an earlier pass, or none: the mask has its own.
    glUseProgram(0);
    MapMain::ExtractionBuckets buckets = bucketsOf({kFill});
    map->extractInPolygon(buckets);

    ASSERT_EQ(buckets.size(), 1u) << "the renderable shown nowhere has no value";
    const ExtractionBucket& bucket = buckets.at(field);
    const Vorlanex::Image& image = bucket.image;
    ASSERT_TRUE(image.filled);
    EXPECT_EQ(image.channels, 4u);
    // The triangle spans window columns 44 to 84 and rows 44 to 84, 41 pixels each way, give or
    // take an edge pixel.
    EXPECT_NEAR(image.width, 41u, 2u);
    EXPECT_NEAR(image.height, 41u, 2u);
    // A 4 × 4 lattice of GCPs maps crop pixels to the ground, with its last GCP on the crop's last
    // pixel; shape holds the three corners in window pixels.
    ASSERT_EQ(bucket.gcps.size(), 16u);
    ASSERT_EQ(bucket.shape.size(), 3u);
    EXPECT_NEAR(bucket.shape[2].i, 64, 1);
    EXPECT_NEAR(bucket.shape[2].j, 44, 1);
    EXPECT_EQ(bucket.gcps.back().i, image.width - 1);
    EXPECT_EQ(bucket.gcps.back().j, image.height - 1);

    // Around the apex, above the sloping sides, the fill colour (rows go up).
    const float* corner = pixelAt(image, 0, image.height - 1);
    // Row height - 1 is the top of the crop, beside the apex and outside the triangle, so it holds
    // the fill values with alpha 1.
    EXPECT_EQ(std::vector<float>(corner, corner + 4), (std::vector<float>{kFill, kFill, kFill, 1.f}));
    int values = 0;
    int missing = 0;
    for (uint32_t row = 0; row < image.height; ++row) {
        for (uint32_t column = 0; column < image.width; ++column) {
            const float* p = pixelAt(image, column, row);
            const glm::vec2 lonLat = mapped(bucket, static_cast<float>(column), static_cast<float>(row));
            if (p[0] == kFill) {
                // A fill pixel is counted only if it lies near longitude 12.5 and latitude 0,
                // where column 38 has no data.
                missing += std::abs(lonLat.x - 12.5f) < 2.f && std::abs(lonLat.y) < 5.f ? 1 : 0;
                continue;
            }
            ++values;
            // The data pixel under this one, never one of the far side.
            const glm::vec2 centre = centreOf(pixelNamed(p[0]));
            // The tolerance is 4 degrees, less than the width of one 5-degree data pixel.
            EXPECT_NEAR(centre.x, lonLat.x, 4.f) << column << ", " << row;
            EXPECT_NEAR(centre.y, lonLat.y, 4.f) << column << ", " << row;
            ASSERT_NE(pixelNamed(p[0]).x, kMissingColumn);
        }
    }
    // The triangle covers about half of 41 × 41, some 840 pixels.
    EXPECT_GT(values, 600);
    EXPECT_GT(missing, 10) << "the column without data keeps the fill value inside the polygon";
}

TEST_F(ExtractionTest, FillValuesMakeTheClearColour)
{
    drawShape({{44, 84}, {84, 84}, {64, 44}}, true);
    // The clear colour takes its channels from the first fill values: two values give 3, 4 and
    // then 3 again, three are used as given, and none or four give black. Alpha is 1 in every
    // case.
    const std::vector<std::pair<std::vector<float>, std::vector<float>>> cases = {
        {{3.f, 4.f}, {3.f, 4.f, 3.f, 1.f}},
        {{3.f, 4.f, 5.f}, {3.f, 4.f, 5.f, 1.f}},
        {{}, {0.f, 0.f, 0.f, 1.f}},
        {{1.f, 2.f, 3.f, 4.f}, {0.f, 0.f, 0.f, 1.f}},
    };
    // The extraction is run again on the same selected polygon for each case.
    for (const auto& [fills, colour] : cases) {
        MapMain::ExtractionBuckets buckets = bucketsOf(fills);
        map->extractInPolygon(buckets);
        ASSERT_EQ(buckets.count(field), 1u);
        const Vorlanex::Image& image = buckets.at(field).image;
        const float* corner = pixelAt(image, 0, image.height - 1);
        EXPECT_EQ(std::vector<float>(corner, corner + 4), colour);
    }
}

TEST_F(ExtractionTest, APolygonOffScreenOrBehindTheGlobeGivesNoBucket)
{
    drawShape({{44, 84}, {84, 84}, {64, 44}}, true);
    struct Case {
        const char* what;
        float longitude;
        float altitude; // metres
        bool kept;
    };
    // Altitude in metres and the longitude the view is centred on; the triangle stays on the
    // ground where it was drawn, around longitude 0.
    const std::vector<Case> cases = {
        // Its left part beyond the window's left edge: the crop stops there.
        {"partly off screen", 20.f, 2.5e6f, true},
        {"off screen", 60.f, 2.5e6f, false},
        {"on the far side", 180.f, 1.3e7f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        map->setAltitude(c.altitude);
        map->lookAtLonLat(0, c.longitude, 0.f);
        renderer->render();
        MapMain::ExtractionBuckets buckets = bucketsOf({kFill});
        map->extractInPolygon(buckets);
        // The bucket of the renderable shown nowhere never survives.
        EXPECT_EQ(buckets.count(field), c.kept ? 1u : 0u);
        EXPECT_EQ(buckets.count(absent), 0u);
        if (c.kept) {
            const ExtractionBucket& bucket = buckets.at(field);
            // The kept crop is narrower than the window, because its left side is cut at the
            // window edge.
            EXPECT_LT(bucket.image.width, static_cast<uint32_t>(kSize));
            EXPECT_LT(bucket.shape[0].i, 1) << "the outline keeps its off-screen points, clamped";
            // The crop's left column is the window's: values are there.
            int values = 0;
            for (uint32_t row = 0; row < bucket.image.height; ++row)
                values += pixelAt(bucket.image, 0, row)[0] != kFill ? 1 : 0;
            EXPECT_GT(values, 0);
        }
    }
}

TEST_F(ExtractionTest, APolylineGetsOneSamplePerScreenPixelOfItsPath)
{
    // A straight horizontal line across 80 window pixels, at row 64.
    drawShape({{24, 64}, {104, 64}}, false);
    const RenderableId polyline(true, 1, 2, 1, 1, 0);
    MapMain::ExtractionBuckets buckets = bucketsOf({kFill});
    map->extractAlongPolyline(buckets);

    ASSERT_EQ(buckets.size(), 2u) << "the polyline's mask and the field";
    const ExtractionBucket& mask = buckets.at(polyline);
    EXPECT_EQ(mask.uri, "mask");
    EXPECT_EQ(mask.fillValues, std::vector<float>{-1.f});
    // The mask bucket has one sample per column of a one-row image, and one GCP per sample.
    const size_t count = mask.gcps.size();
    EXPECT_EQ(mask.image.width, count);
    EXPECT_EQ(mask.image.height, 1u);
    // About one sample per pixel of the arc, which spans some 80 pixels.
    EXPECT_GT(count, 70u);
    EXPECT_LT(count, 100u);
    ASSERT_EQ(mask.shape.size(), 2u);
    EXPECT_NEAR(mask.shape[0].i, 24, 1);
    EXPECT_NEAR(mask.shape[0].j, 64, 1);

    const ExtractionBucket& values = buckets.at(field);
    ASSERT_EQ(values.image.width, count);
    EXPECT_EQ(values.gcps.size(), count);
    int missing = 0;
    for (size_t s = 0; s < count; ++s) {
        const Vorlanex::GCP& gcp = mask.gcps[s];
        // Every on-screen sample is valid, with mask value 1.
        EXPECT_EQ(pixelAt(mask.image, static_cast<uint32_t>(s), 0)[0], 1.f) << s;
        // Its window position, y upwards, where its point shows.
        const glm::ivec2 window = windowOf(
            glm::vec3(std::cos(glm::radians(gcp.lat)) * std::cos(glm::radians(gcp.lon)),
                      std::cos(glm::radians(gcp.lat)) * std::sin(glm::radians(gcp.lon)), std::sin(glm::radians(gcp.lat))));
        // The window pixel stored with a sample matches where its longitude and latitude project,
        // to within one pixel.
        EXPECT_NEAR(gcp.i, window.x, 1) << s;
        EXPECT_NEAR(gcp.j, window.y, 1) << s;
        if (s > 0) {
            const Vorlanex::GCP& previous = mask.gcps[s - 1];
            // Consecutive samples are at most 2 window pixels apart, so the path has no gaps.
            EXPECT_LE(std::hypot(gcp.i - previous.i, gcp.j - previous.j), 2.0) << s;
        }
        const float value = pixelAt(values.image, static_cast<uint32_t>(s), 0)[0];
        // Fill values appear only where the path crosses the column with no data, around longitude
        // 12.5.
        if (value == kFill) {
            ++missing;
            EXPECT_NEAR(gcp.lon, 12.5f, 3.f) << s;
            continue;
        }
        const glm::vec2 centre = centreOf(pixelNamed(value));
        // 3.6 degrees is about half the diagonal of a 5-degree pixel.
        EXPECT_NEAR(centre.x, gcp.lon, 3.6f) << s;
        EXPECT_NEAR(centre.y, gcp.lat, 3.6f) << s;
    }
    EXPECT_GT(missing, 0);
}

TEST_F(ExtractionTest, SamplesOffScreenAreInvalidAndHoldTheFillValues)
{
    drawShape({{24, 64}, {104, 64}}, false);
    const RenderableId polyline(true, 1, 2, 1, 1, 0);
    // The polyline's east end leaves the window.
    map->setAltitude(2.5e6f);
    map->lookAtLonLat(0, -25.f, 0.f);
    renderer->render();
    MapMain::ExtractionBuckets buckets = bucketsOf({kFill});
    map->extractAlongPolyline(buckets);
    ASSERT_EQ(buckets.count(field), 1u);
    const ExtractionBucket& mask = buckets.at(polyline);
    const Vorlanex::Image& values = buckets.at(field).image;
    const size_t count = mask.gcps.size();
    ASSERT_GT(count, 2u);
    // The last sample is off screen: its mask value is 0, its values hold the fill value in
    // channel 0 and 0 in the other three channels, and its window position is (0, 0).
    const float* last = pixelAt(values, static_cast<uint32_t>(count - 1), 0);
    EXPECT_EQ(pixelAt(mask.image, static_cast<uint32_t>(count - 1), 0)[0], 0.f);
    EXPECT_EQ(std::vector<float>(last, last + 4), (std::vector<float>{kFill, 0.f, 0.f, 0.f}));
    EXPECT_EQ(mask.gcps.back().i, 0);
    EXPECT_EQ(mask.gcps.back().j, 0);
    // The first sample is still on screen and valid, with a real value.
    EXPECT_EQ(pixelAt(mask.image, 0, 0)[0], 1.f);
    EXPECT_NE(pixelAt(values, 0, 0)[0], kFill);
}

// Ten vertices across the globe seen from 100 metres lie millions of screen
// pixels apart: the whole path, not each arc, is held to the cap, and sampled
// evenly from its first vertex to its last.
TEST_F(ExtractionTest, ALongPathAtACloseViewIsSampledWithinTheCap)
{
    // Ten vertices 10 pixels apart across the window, alternating between rows 40 and 88.
    std::vector<glm::ivec2> zigzag;
    for (int v = 0; v < 10; ++v)
        zigzag.push_back({20 + v * 10, v % 2 == 0 ? 40 : 88});
    drawShape(zigzag, false);
    const RenderableId polyline(true, 1, 2, 1, 1, 0);
    // Copies the drawn vertices from the selected shape; dynamic_cast on a reference throws if the
    // selection is not an EditablePolyline.
    const std::vector<glm::vec3> vertices =
        dynamic_cast<EditablePolyline&>(*map->selectionManager->selected).points;
    ASSERT_EQ(vertices.size(), 10u);
    map->setAltitude(100.f);
    renderer->render();

    MapMain::ExtractionBuckets buckets = bucketsOf({kFill});
    map->extractAlongPolyline(buckets);
    const ExtractionBucket& mask = buckets.at(polyline);
    const size_t count = mask.gcps.size();
    // The sample count stays at or just below kMaxSamples.
    EXPECT_LE(count, TransectTarget::kMaxSamples);
    EXPECT_GT(count, TransectTarget::kMaxSamples - 10);
    EXPECT_EQ(mask.image.width, count);
    // A warning starting with "The path is " must be logged; rfind at position 0 tests for that
    // prefix.
    bool said = false;
    for (const auto& line : log.lines())
        said = said || (line.level == "warn" && line.message.rfind("The path is ", 0) == 0);
    EXPECT_TRUE(said);

    // Every vertex is among the samples, in order, with a share of the
    // samples on each arc that follows its length.
    const std::vector<glm::vec3>& path = map->transectTarget->points;
    // transectTarget holds the sampled path points, one for each sample.
    ASSERT_EQ(path.size(), count);
    size_t next = 0;
    std::vector<size_t> at;
    // Walks the samples once and matches the vertices in order by exact equality, so each vertex
    // must appear among the samples unchanged.
    for (size_t s = 0; s < path.size() && next < vertices.size(); ++s) {
        if (path[s] == vertices[next]) {
            at.push_back(s);
            ++next;
        }
    }
    ASSERT_EQ(at.size(), vertices.size());
    EXPECT_EQ(at.front(), 0u);
    EXPECT_EQ(at.back(), count - 1);
    for (size_t v = 1; v < vertices.size(); ++v) {
        // The acos of the dot product of two unit vectors is the angle of the arc between them.
        const float arc = std::acos(glm::dot(vertices[v - 1], vertices[v]));
        const float first = std::acos(glm::dot(vertices[0], vertices[1]));
        // The number of samples between vertices v - 1 and v, divided by the number on the first
        // arc, must match the ratio of their arc angles to within 0.01.
        EXPECT_NEAR(static_cast<double>(at[v] - at[v - 1]) / static_cast<double>(at[1]), arc / first, 0.01) << v;
    }
}

TEST_F(ExtractionTest, NothingHappensWithoutASelectedShapeOfTheRightKind)
{
    // No shape has been selected yet.
    MapMain::ExtractionBuckets buckets = bucketsOf({kFill});
    map->extractInPolygon(buckets);
    map->extractAlongPolyline(buckets);
    // Both buckets remain and the field's image stays unfilled: with nothing to extract, even the
    // bucket of the renderable shown nowhere is kept.
    EXPECT_EQ(buckets.size(), 2u);
    EXPECT_FALSE(buckets.at(field).image.filled);

    // A polyline is not a polygon, so polygon extraction still does nothing.
    drawShape({{24, 64}, {104, 64}}, false);
    map->extractInPolygon(buckets);
    EXPECT_FALSE(buckets.at(field).image.filled);
}
