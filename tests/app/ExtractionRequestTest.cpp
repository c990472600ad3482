// The application's extraction requests on the demo sea surface temperature,
// whose values are a closed formula of position and time: the whole road from
// the ticked variable to filled buckets.
#include "GLFixture.h"
#include "TickingCatalogue.h"

#include "DemoData.h"
#include "app/Application.h"
#include "app/EngineCallbacks.h"
#include "app/LocalCollections.h"
#include "engine/DummyMetadataStore.h"
#include "engine/FakeRenderingViews.h"
#include "engine/FakeTimelineView.h"
#include "engine/InMemoryDataStore.h"
#include "engine/PluginsLoaderImpl.h"
#include "globe/ExtractionSupport.h"
#include "globe/IScene.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/Node.h"
#include "globe/Pickable.h"
#include "globe/SceneContext.h"
#include "globe/SceneGraph.h"
#include "support/LogCapture.h"

#include <glm/trigonometric.hpp>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <thread>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

// The demo source has data on that day; an hour into one of the wind's
// six-hourly granules, so that the instant lies strictly inside one.
constexpr uint64_t kMarch7 = 1741348800 + 3600;
// Collections 1 and 2 of source 2: the sea surface temperature and the wind.
const VariableId kSst{2, 1, 1};
const VariableId kWind{2, 2, 1};
// The sst field's fill value; pixels without data are compared to it exactly.
constexpr float kFill = -999.f;

// The demo field's formula (standins/plugins/DemoFields.cpp), in degrees.
double seaSurfaceTemperature(double lon, double lat, uint64_t start)
{
    // Days since Demo::periodStart drive a seasonal term of amplitude 2 over 365.25 days. At lon
    // 0, lat 0 the result is 271.15 + 30 + 0 + 0.5 = 301.65, whatever the day.
    const double day = static_cast<double>(start - Demo::periodStart) / 86400.0;
    const double season = 2.0 * std::sin(2.0 * std::numbers::pi * day / 365.25);
    const double la = glm::radians(lat);
    return 271.15 + 30.0 * std::cos(la) * std::cos(la) + season * std::sin(la) + 0.5 * std::cos(2.0 * glm::radians(lon));
}

// Land where this is above 0.6.
double landness(double lon, double lat)
{
    // At lon 30, lat 0 this is sin 90° × cos 0° = 1, land. The checks leave the band from 0.55 to
    // 0.65 around the 0.6 threshold unasserted.
    return std::sin(3.0 * glm::radians(lon)) * std::cos(2.0 * glm::radians(lat));
}

// The demo wind's eastward component, m/s.
double eastward(double lon, double lat, uint64_t start)
{
    // The phase turns once every 240 hours after Demo::periodStart. At the equator the first term
    // vanishes and the value is 4.
    const double phase = 2.0 * std::numbers::pi * static_cast<double>(start - Demo::periodStart) / 3600.0 / 240.0;
    const double la = glm::radians(lat);
    return 8.0 * std::sin(2.0 * la) * std::cos(glm::radians(lon) + phase) + 4.0 * std::cos(la);
}

const float* pixelAt(const Image& image, uint32_t column, uint32_t row)
{
    // Images hold four floats a pixel, row after row, and the pointer is to the pixel's first
    // channel. For column 2, row 1 of a 10-wide image it is (10 + 2) × 4 = 48 floats in.
    return reinterpret_cast<const float*>(image.data()) + (size_t{row} * image.width + column) * 4;
}

// (longitude, latitude) of a pixel of a polygon's crop, from its 4 x 4 ground
// control points, bilinear inside their cells.
glm::dvec2 mapped(const ExtractionBucket& bucket, double column, double row)
{
    // The control points are taken as an evenly spaced 4 × 4 row-major grid, and the step comes
    // from the first two columns and the first two rows. The cell is clamped to 2, so pixels past
    // the last point extrapolate from the last cell. With points at columns 0, 100, 200 and 300,
    // column 250 gives cell 2 and u = 0.5, and column 350 gives cell 2 and u = 1.5.
    const std::vector<GCP>& g = bucket.gcps;
    const double step[2] = {static_cast<double>(g[1].i - g[0].i), static_cast<double>(g[4].j - g[0].j)};
    const int c = std::min(2, static_cast<int>(column / step[0]));
    const int r = std::min(2, static_cast<int>(row / step[1]));
    const int k = r * 4 + c;
    const double u = (column - g[k].i) / step[0];
    const double v = (row - g[k].j) / step[1];
    auto at = [&](int n) { return glm::dvec2(g[n].lon, g[n].lat); };
    return (1 - v) * ((1 - u) * at(k) + u * at(k + 1)) + v * ((1 - u) * at(k + 4) + u * at(k + 5));
}

// A GL context holding the application's engine, wired to a real MapRenderer, the demo plug-ins
// and one data worker; shapes are drawn with synthetic mouse and key events.
class ExtractionRequestTest : public GLTestSupport::GLFixture {
protected:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;

    void SetUp() override
    {
        GLFixture::SetUp();
        // Without a GL context the fixture has already failed, so nothing else is set up.
        if (HasFatalFailure())
            return;
        std::string workspace = VORLANEX_DEMO_WORKSPACE;
        resources.worldMapPath = workspace + "/images/earth_lowres.png";
        Engine& engine = application.engine;
        engine.settings.plugins = std::filesystem::path(VORLANEX_DEMO_PLUGINS).parent_path().string();
        engine.settings.colormaps = workspace + "/colormaps";
        engine.settings.minGranuleScreenEstate = 0.05f;
        renderer = std::make_unique<MapRenderer>();
        // The renderer comes first: engine.init takes it as its map view, and the engine then
        // shares its render set.
        ASSERT_TRUE(renderer->initialize("OpenGL3", kWidth, kHeight, &engine.colormapManager, &resources, 1.f));
        map = renderer->map.get();
        engine.init(renderer.get(), &metadata, &store, &loader, nullptr);
        engine.renderSet = &renderer->renderSet;
        callbacks.install(engine);
        // Camera moves and finished shapes reach the callbacks, so a drawn shape becomes a local
        // granule.
        renderer->cameraChangedCallback = [this] { callbacks.onCameraChanged(); };
        map->setUserShapeAddedCallback([this](const RenderableId& id) { callbacks.onUserShapeAdded(id); });
        ASSERT_TRUE(engine.collectionsControl.init(&engine.metadataMediator, &catalogue));
        engine.renderingControl.init(&list, &engine.colormapManager);
        TimelineCfg timelineCfg;
        timelineCfg.minYear = 2000;
        timelineCfg.maxYear = 2100;
        engine.timeline.init(&timelineView, timelineCfg);
        // One data worker; TearDown stops the application before the renderer goes.
        ASSERT_TRUE(application.dataWorkers.init(1, &application.dataScheduler));
        engine.dataPool = &application.dataWorkers;
        engine.sourcesControl.addSource("embedded");
        // Registers the local collections that drawn shapes land in.
        registerLocalCollections(engine, *map);
        // Longitudes 3 to 27 and latitudes -2 to 22 fill half the view, a
        // region of sea and synthetic land.
        map->lookAtLonLat(0, 15.f, 10.f);
        // At this altitude the 400 × 300 view shows the region named in the comment above.
        map->setAltitude(3.5e6f);
    }

    void TearDown() override
    {
        // The application's data worker stops first, then the renderer goes, both before the
        // fixture's own teardown.
        application.stop();
        renderer.reset();
        GLFixture::TearDown();
    }

    // Ticks the variables at kMarch7 and runs the frame loop until every
    // granule of theirs in the render set is shown.
    void tickAndWait(const std::vector<VariableId>& variables)
    {
        application.engine.timeline.model.setDatetime(kMarch7, false);
        for (const VariableId& variable : variables) {
            ASSERT_TRUE(catalogue.listed.count(variable));
            catalogue.click(variable, true, false);
        }
        // True only when every ticked variable has at least one id in the render set and every
        // such id has a node in the scene index; a variable missing from the render set keeps it
        // false.
        auto allShown = [&] {
            std::set<VariableId> listed;
            for (const RenderableId& id : renderer->renderSet) {
                const VariableId variable{id.collection(), id.variableId};
                if (std::find(variables.begin(), variables.end(), variable) == variables.end())
                    continue;
                Pickable* entity = nullptr;
                if (!SceneGraph::findNode(map->sceneContext->index, id, entity))
                    return false;
                listed.insert(variable);
            }
            return listed.size() == variables.size();
        };
        // Up to 60 s of frames, 5 ms apart, since data arrive from the worker thread.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!allShown() && std::chrono::steady_clock::now() < deadline) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(allShown()) << "the ticked fields never reached the scene";
    }

    void frame()
    {
        // Display jobs handed over by the engine are applied before drawing, in the frame loop's
        // order.
        application.dispatchDisplayJobs(renderer.get());
        renderer->render();
    }

    // The window pixel (from the top-left) where a longitude and latitude show.
    glm::ivec2 windowOf(double lon, double lat)
    {
        // A point on the unit sphere. windowPosition gives y upwards, and the result flips it to a
        // row from the top, so y = 0 becomes row 299.
        const glm::vec3 point(std::cos(glm::radians(lat)) * std::cos(glm::radians(lon)),
                              std::cos(glm::radians(lat)) * std::sin(glm::radians(lon)), std::sin(glm::radians(lat)));
        const glm::mat4 m = ExtractionSupport::cameraMatrix(map->context.get(), *map->scene);
        glm::vec2 window(-1.f);
        EXPECT_TRUE(ExtractionSupport::windowPosition(m, map->viewport, point, window));
        return {static_cast<int>(window.x), kHeight - 1 - static_cast<int>(window.y)};
    }

    // Middle clicks at those positions, then Enter (with Shift for a polygon).
    void drawShape(const std::vector<glm::dvec2>& lonLats, bool polygon)
    {
        for (const glm::dvec2& lonLat : lonLats) {
            const glm::ivec2 at = windowOf(lonLat.x, lonLat.y);
            // The cursor moves first, so the press and release of button 2 land on the corner.
            renderer->onCursorPos(at.x, at.y);
            renderer->onMouseButton(2, 1, 0);
            renderer->onMouseButton(2, 0, 0);
        }
        renderer->onKey(257, 36, 1, polygon ? 1 : 0);
        frame();
    }

    LogCapture log;
    DummyMetadataStore metadata;
    InMemoryDataStore store;
    PluginsLoaderImpl loader;
    TickingCatalogue catalogue;
    FakeListView list;
    FakeTimelineView timelineView;
    EngineCallbacks callbacks;
    std::unique_ptr<MapRenderer> renderer;
    MapMain* map = nullptr;
    Application application; // its data worker stops before the view goes
};

TEST_F(ExtractionRequestTest, InsideAPolygonValidPixelsFollowTheFormulaAndTheRestHoldsTheFillValue)
{
    tickAndWait({kSst});
    drawShape({{3, -2}, {27, -2}, {27, 22}, {3, 22}}, true);
    // The polygon covers lon 3 to 27 and lat -2 to 22; the request fills one bucket for the only
    // rendered field.
    ASSERT_TRUE(application.handleExtractionRequest(renderer.get()));

    auto& extractions = application.engine.extractions;
    ASSERT_EQ(extractions.size(), 1u);
    const auto& [id, bucket] = *extractions.begin();
    EXPECT_EQ(id.collection(), kSst.collection);
    EXPECT_EQ(bucket.fields, std::vector<std::string>{"sst"});
    EXPECT_EQ(bucket.fillValues, std::vector<float>{kFill});
    EXPECT_EQ(bucket.uri, application.engine.requestedUris.at(id));
    // The bucket's time span contains kMarch7, one hour into the granule.
    EXPECT_LE(bucket.start, kMarch7);
    EXPECT_GT(bucket.stop, kMarch7);
    ASSERT_EQ(bucket.shape.size(), 4u);
    EXPECT_NEAR(bucket.shape[1].lon, 27.f, 0.5f);
    EXPECT_NEAR(bucket.shape[1].lat, -2.f, 0.5f);
    ASSERT_EQ(bucket.gcps.size(), 16u) << "every ground control point on the globe";
    const Image& image = bucket.image;
    ASSERT_TRUE(image.filled);
    // The crop is wider than a third of the 400-pixel view.
    EXPECT_GT(image.width, kWidth / 3u);

    // The view loads the finest level, pixels of 0.18 degree, sampled at the
    // nearest; the positions come from 16 points, a bilinear guess between
    // them off by less than 0.1 degree here; the temperature changes by at
    // most 0.45 K a degree over these latitudes: 0.15 K covers both.
    EXPECT_TRUE(bucket.uri.ends_with("/2048x1024")) << bucket.uri;
    const double tolerance = 0.15;
    // sea counts pixels with values and land counts fill pixels well inside the polygon; both must
    // pass 1000.
    int sea = 0;
    int land = 0;
    double worst = 0.0;
    for (uint32_t row = 0; row < image.height; ++row) {
        for (uint32_t column = 0; column < image.width; ++column) {
            const float value = pixelAt(image, column, row)[0];
            const glm::dvec2 p = mapped(bucket, column, row);
            // Edges are great-circle arcs: the top one bows north by 0.4 degree.
            const bool inside = p.x > 4 && p.x < 26 && p.y > -1 && p.y < 21;
            // Pixels within a degree of an edge, on either side, are neither inside nor outside,
            // and only their values are checked.
            const bool outside = p.x < 2 || p.x > 28 || p.y < -3 || p.y > 23;
            const double l = landness(p.x, p.y);
            if (value == kFill) {
                // A fill value inside the polygon is allowed only where landness reaches 0.55.
                EXPECT_FALSE(inside && l < 0.55) << "sea without a value at " << p.x << ", " << p.y;
                land += inside ? 1 : 0;
                continue;
            }
            EXPECT_FALSE(outside) << "a value outside the polygon at " << p.x << ", " << p.y;
            EXPECT_FALSE(l > 0.65) << "a value over land at " << p.x << ", " << p.y;
            // The formula is evaluated at the bucket's start time.
            const double error = std::abs(value - seaSurfaceTemperature(p.x, p.y, bucket.start));
            worst = std::max(worst, error);
            EXPECT_LT(error, tolerance) << value << " at " << p.x << ", " << p.y;
            ++sea;
        }
    }
    EXPECT_GT(sea, 1000);
    EXPECT_GT(land, 1000);
    // The largest error is recorded as a test property in the output.
    RecordProperty("worst", std::to_string(worst));

    // The polygon is a local granule now: the data road keeps it shown.
    for (int i = 0; i < 5; ++i)
        frame();
    // After five more frames, the polygon's renderable at the id built here has a visible node.
    auto node = map->sceneGraph->nodeIndex.find(RenderableId(true, 1, 1, 1, 1, 0));
    ASSERT_TRUE(node);
    EXPECT_TRUE((*node)->visible);
}

TEST_F(ExtractionRequestTest, TwoRenderedVariablesGiveTwoBuckets)
{
    // The wind drawn as a raster takes part in the raw pass.
    application.engine.renderingControl.model.collectionCfg(kWind)->renderMethod = RenderRaster;
    // Both variables must be shown before the polygon is drawn.
    tickAndWait({kSst, kWind});
    drawShape({{3, -2}, {27, -2}, {27, 22}, {3, 22}}, true);
    // The result is not asserted; the two buckets are.
    application.handleExtractionRequest(renderer.get());

    auto& extractions = application.engine.extractions;
    ASSERT_EQ(extractions.size(), 2u);
    for (const auto& [id, bucket] : extractions) {
        SCOPED_TRACE(bucket.uri);
        EXPECT_TRUE(bucket.image.filled);
        EXPECT_EQ(bucket.gcps.size(), 16u);
        if (id.collection() == kSst.collection) {
            EXPECT_EQ(bucket.fields, std::vector<std::string>{"sst"});
            continue;
        }
        ASSERT_EQ(id.collection(), kWind.collection);
        EXPECT_EQ(bucket.fields, (std::vector<std::string>{"u", "v"}));
        // Each of the wind's two fields has its own fill value, -9999.
        EXPECT_EQ(bucket.fillValues, (std::vector<float>{-9999.f, -9999.f}));
        // Eastward in the first channel, over the polygon only; the wind's
        // pixels are a degree wide or less, where it changes by 0.3 m/s at most.
        int values = 0;
        for (uint32_t row = 0; row < bucket.image.height; ++row) {
            for (uint32_t column = 0; column < bucket.image.width; ++column) {
                const float u = pixelAt(bucket.image, column, row)[0];
                const glm::dvec2 p = mapped(bucket, column, row);
                // Fill pixels are skipped; only valued ones are compared with the formula.
                if (u == -9999.f)
                    continue;
                ++values;
                EXPECT_NEAR(u, eastward(p.x, p.y, bucket.start), 0.35) << p.x << ", " << p.y;
            }
        }
        EXPECT_GT(values, 10000);
    }
}

TEST_F(ExtractionRequestTest, AlongAPolylineEachScreenPixelGivesASampleWithItsPositionAndValue)
{
    tickAndWait({kSst});
    drawShape({{2, 5}, {28, 5}}, false);
    // The polyline runs along lat 5 from lon 2 to 28.
    ASSERT_TRUE(application.handleTransectRequest(renderer.get()));

    auto& extractions = application.engine.extractions;
    ASSERT_EQ(extractions.size(), 2u) << "the polyline's mask and the field";
    // The polyline's mask bucket at the id built here: uri "mask" and one sample per control
    // point.
    const ExtractionBucket& mask = extractions.at(RenderableId(true, 1, 2, 1, 1, 0));
    const ExtractionBucket* field = nullptr;
    // The last bucket of the sst collection is kept.
    for (const auto& [id, bucket] : extractions)
        field = id.collection() == kSst.collection ? &bucket : field;
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(mask.uri, "mask");
    EXPECT_EQ(field->fillValues, std::vector<float>{kFill});
    const size_t count = mask.gcps.size();
    ASSERT_EQ(field->image.width, count);
    const glm::ivec2 from = windowOf(2, 5);
    const glm::ivec2 to = windowOf(28, 5);
    // The count must exceed the straight window distance and stay under 1.1 times it plus 2: for a
    // span of 300 pixels, that is 301 to 332 samples.
    const double span = std::hypot(to.x - from.x, to.y - from.y);
    EXPECT_GT(static_cast<double>(count), span);
    EXPECT_LT(static_cast<double>(count), span * 1.1 + 2);

    int sea = 0;
    int land = 0;
    for (size_t s = 0; s < count; ++s) {
        const GCP& sample = mask.gcps[s];
        // A mask value of 1 marks a sample as on screen.
        ASSERT_EQ(pixelAt(mask.image, static_cast<uint32_t>(s), 0)[0], 1.f) << "every sample is on screen";
        EXPECT_EQ(field->gcps[s].lon, sample.lon);
        // Window positions with y upwards.
        const glm::ivec2 window = windowOf(sample.lon, sample.lat);
        // i is the window column and j counts rows from the bottom, hence kHeight - 1 minus the
        // top-down row.
        EXPECT_NEAR(sample.i, window.x, 1) << s;
        EXPECT_NEAR(sample.j, kHeight - 1 - window.y, 1) << s;
        if (s > 0) {
            // Consecutive samples are at most 2 pixels apart, so the line has no gaps.
            EXPECT_LE(std::hypot(sample.i - mask.gcps[s - 1].i, sample.j - mask.gcps[s - 1].j), 2.0) << s;
        }
        const float value = pixelAt(field->image, static_cast<uint32_t>(s), 0)[0];
        const double l = landness(sample.lon, sample.lat);
        // Fill values must fall where landness exceeds 0.55.
        if (value == kFill) {
            EXPECT_GT(l, 0.55) << "sea without a value at " << sample.lon;
            ++land;
            continue;
        }
        EXPECT_LT(l, 0.65) << "a value over land at " << sample.lon;
        EXPECT_NEAR(value, seaSurfaceTemperature(sample.lon, sample.lat, field->start), 0.15) << sample.lon;
        ++sea;
    }
    // There must be more than 50 samples each of sea and land.
    EXPECT_GT(sea, 50);
    EXPECT_GT(land, 50);
}

} // namespace
