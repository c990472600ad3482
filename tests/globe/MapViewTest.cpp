/*
 * Drives MapRenderer through a GL test fixture on a 64 x 64 view whose globe texture is a small
 * PPM world map written to a temporary directory. Each test renders frames and reads pixels back
 * with glReadPixels, or feeds cursor, button, key and scroll events to the renderer, then checks
 * the resulting MapMain state and callbacks. Data sets are built by GPUDataBuilder from in-memory
 * grids and added with addDataSet under a RenderableId. Tests that initialize the renderer again
 * fetch map from it afresh.
 */
#include "GLFixture.h"

#include "data/CollectionCfg.h"
#include "data/Grid.h"
#include "data/RenderingCfg.h"
#include "engine/BucketInfo.h"
#include "engine/ColormapManager.h"
#include "gl/FrameBuffer.h"
#include "globe/DataSet.h"
#include "globe/GlobeScene.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/SceneContext.h"
#include "globe/SceneGraph.h"
#include "globe/Node.h"
#include "globe/SelectionManager.h"
#include "globe/ShapeDrawing.h"
#include "renderers/GPUDataBuilder.h"
#include "renderers/StreamlinesData.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <GL/glew.h>

#include <array>
#include <fstream>
#include <memory>
#include <vector>

using Vorlanex::RenderableId;
using Vorlanex::RenderingCfg;

namespace {

// Side of the square view in pixels; kSize / 2 is its centre.
constexpr int kSize = 64;

// A binary PPM of 360 x 180 pixels, one per degree, blue but for a red square
// of 20 degrees around longitude 0, latitude 0.
std::string writeWorldMap(Vorlanex::TestSupport::TempDir& dir)
{
    // 360 x 180 x 3 = 194400 bytes, row 0 to the north. The red square spans columns 170..189 and
    // rows 80..99. Longitude 0, latitude 0 falls at column 180, row 90, inside it, which is why
    // the view's centre reads red.
    std::string pixels;
    for (int row = 0; row < 180; ++row) {
        for (int column = 0; column < 360; ++column) {
            bool centre = column >= 170 && column < 190 && row >= 80 && row < 100;
            pixels += centre ? std::string("\xff\x00\x00", 3) : std::string("\x00\x00\xff", 3);
        }
    }
    // The header's max value of 255 keeps one byte per channel.
    return dir.write("world.ppm", "P6\n360 180\n255\n" + pixels);
}

// A field of one float channel over the square lon -20..20, lat -20..20, its
// values growing with the column, with a 3 x 3 grid of GCPs.
std::shared_ptr<DataSet> makeField(const RenderableId& id, float resolution)
{
    constexpr int kWidth = 8;
    std::vector<float> values(kWidth * kWidth);
    // Each value is its column index 0..7. With offset 10 and scale 2 the physical value is raw x
    // 2 + 10, so 10 to 24 across the field.
    for (int i = 0; i < kWidth * kWidth; ++i)
        values[i] = static_cast<float>(i % kWidth);
    Vorlanex::BucketInfo info;
    info.channels = 1;
    info.width = kWidth;
    info.height = kWidth;
    info.dataType = Vorlanex::BucketInfo::Float32;
    info.offsets = {10.f};
    info.scaleFactors = {2.f};
    // The fill value is not among the stored values, so no pixel is masked.
    info.fillValues = {-999.f};
    Vorlanex::Grid grid;
    grid.nx = 3;
    grid.ny = 3;
    // GCP rows take 20, 0, -20 in their first coordinate and columns -20, 0, 20 in their second.
    // Their image coordinates are 0, 4 and 8, so the 3 x 3 grid spans the 8 pixels.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            grid.gcps.push_back({20.f - 20.f * row, -20.f + 20.f * column, static_cast<uint16_t>(column * 4),
                                 static_cast<uint16_t>(row * 4)});
    Vorlanex::CollectionCfg collection;
    GPUDataBuilder builder;
    // The shared_ptr takes ownership of the DataSet that build returns.
    return std::shared_ptr<DataSet>(builder.build(values.data(), info, collection, id, grid, resolution));
}

// An eastward wind of 10 (two float channels) over the square lon -40..40,
// lat -40..40 on 16 x 16 pixels, with 5 x 5 GCPs at the pixel corners.
std::shared_ptr<DataSet> makeWind(const RenderableId& id, float resolution)
{
    constexpr int kWidth = 16;
    std::vector<float> values;
    // Two interleaved channels per pixel, (10, 0), for 256 pixels: 512 floats.
    for (int i = 0; i < kWidth * kWidth; ++i)
        values.insert(values.end(), {10.f, 0.f});
    Vorlanex::BucketInfo info;
    info.channels = 2;
    info.width = kWidth;
    info.height = kWidth;
    info.dataType = Vorlanex::BucketInfo::Float32;
    info.offsets = {0.f, 0.f};
    info.scaleFactors = {1.f, 1.f};
    info.fillValues = {-9999.f};
    Vorlanex::Grid grid;
    grid.nx = 5;
    grid.ny = 5;
    // 5 x 5 GCPs, 20 degrees apart, at image coordinates 0, 4, 8, 12 and 16, covering the 16
    // pixels.
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column)
            grid.gcps.push_back({40.f - 20.f * row, -40.f + 20.f * column, static_cast<uint16_t>(column * 4),
                                 static_cast<uint16_t>(row * 4)});
    GPUDataBuilder builder;
    return std::shared_ptr<DataSet>(
        builder.build(values.data(), info, Vorlanex::CollectionCfg(), id, grid, resolution));
}

// A green raster at full opacity, so covered pixels read exactly (0, 255, 0).
RenderingCfg rasterCfg(const RenderableId& id)
{
    RenderingCfg cfg;
    cfg.id = id;
    cfg.rendered = true;
    cfg.opacity = 1.f;
    cfg.zIndex = 1.f;
    cfg.color = {0, 255, 0};
    cfg.renderMethod = Vorlanex::RenderRaster;
    return cfg;
}

class MapViewTest : public GLTestSupport::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The world map must exist before initialize, which loads resources.worldMapPath into the
        // globe texture.
        resources.worldMapPath = writeWorldMap(dir);
        renderer = std::make_unique<MapRenderer>();
        // A scale of 1 makes cursor positions equal framebuffer pixels.
        ASSERT_TRUE(renderer->initialize("OpenGL3", kSize, kSize, &colormaps, &resources, 1.f));
        map = renderer->map.get();
    }

    void TearDown() override
    {
        // The renderer is released before the fixture's own teardown runs.
        renderer.reset();
        GLFixture::TearDown();
    }

    // One frame into the window's back buffer; the pixel at (x, y), y upwards.
    std::array<int, 3> frameAndRead(int x, int y)
    {
        // glReadPixels counts rows from the bottom, so y runs upward here, unlike in hover.
        renderer->render();
        unsigned char rgba[4] = {0, 0, 0, 0};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    // Moves the cursor to (x, y) (y downwards) and renders until the pick
    // under it has been collected.
    void hover(int x, int y)
    {
        renderer->onCursorPos(x, y);
        // Picks are collected over frames. The loop renders while the selection manager is busy,
        // up to 20 frames.
        for (int frame = 0; frame < 20 && map->selectionManager->busy; ++frame)
            renderer->render();
    }

    void click()
    {
        // A press followed by a release of button 0, the pair that selects.
        renderer->onMouseButton(0, 1, 0);
        renderer->onMouseButton(0, 0, 0);
    }

    Vorlanex::TestSupport::TempDir dir;
    Vorlanex::ColormapManager colormaps;
    std::unique_ptr<MapRenderer> renderer;
    MapMain* map = nullptr;
    const RenderableId granule{true, 7, 1, 7, 42, 0};
};

TEST_F(MapViewTest, TheCentreOfTheViewShowsLongitudeZeroLatitudeZero)
{
    // The red square of the test map, drawn where the globe meets the view's centre.
    EXPECT_EQ(frameAndRead(kSize / 2, kSize / 2), (std::array<int, 3>{255, 0, 0}));
    // Off the globe, the background.
    EXPECT_EQ(frameAndRead(0, 0), (std::array<int, 3>{51, 51, 51}));

    // Turned to longitude 90 the centre shows the ocean of the test image.
    map->lookAtLonLat(0, 90.f, 0.f);
    // Longitude 90 lands on column 270, outside the red square, so the centre shows blue.
    EXPECT_EQ(frameAndRead(kSize / 2, kSize / 2), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(MapViewTest, AnUnreadableGlobeImageShowsAMagentaGlobe)
{
    // initialize is run again with a path that does not exist; it still succeeds and reports the
    // texture error.
    resources.worldMapPath = dir.file("missing.png");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(renderer->initialize("OpenGL3", kSize, kSize, &colormaps, &resources, 1.f));
    std::string written = testing::internal::GetCapturedStdout();
    EXPECT_NE(written.find("ERROR: An error occurred during texture loading."), std::string::npos);
    map = renderer->map.get();
    // The globe is then drawn magenta instead of textured.
    EXPECT_EQ(frameAndRead(kSize / 2, kSize / 2), (std::array<int, 3>{255, 0, 255}));
}

TEST_F(MapViewTest, AGlobeImageBeyondTheTextureLimitShowsAMagentaGlobe)
{
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    ASSERT_GT(limit, 0);
    // One pixel wider than GL_MAX_TEXTURE_SIZE, two rows high: for a limit of 16384 that is 16385
    // x 2 x 3 = 98310 zero bytes.
    const int width = limit + 1;
    resources.worldMapPath =
        dir.write("wide.ppm", "P6\n" + std::to_string(width) + " 2\n255\n" + std::string(size_t(width) * 2 * 3, '\0'));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(renderer->initialize("OpenGL3", kSize, kSize, &colormaps, &resources, 1.f));
    std::string written = testing::internal::GetCapturedStdout();
    // The message names the GPU's own limit, so the renderer passes GL_MAX_TEXTURE_SIZE to the
    // reader as its side limit.
    EXPECT_NE(written.find("ERROR: The globe image " + resources.worldMapPath + " is " + std::to_string(width) +
                           "x2 pixels: at most " + std::to_string(limit) + " on a side fit this GPU.\n" +
                           "ERROR: An error occurred during texture loading."),
              std::string::npos)
        << written;
    map = renderer->map.get();
    EXPECT_EQ(frameAndRead(kSize / 2, kSize / 2), (std::array<int, 3>{255, 0, 255}));
}

TEST_F(MapViewTest, ARasterIsDrawnOnTheGlobeAndPickedUnderTheCursor)
{
    map->addDataSet(makeField(granule, 100.f), rasterCfg(granule));
    // The field covers lon 0, lat 0, so the centre turns green.
    EXPECT_EQ(frameAndRead(kSize / 2, kSize / 2), (std::array<int, 3>{0, 255, 0}));

    std::vector<std::pair<RenderableId, bool>> picks;
    // The callback gets the picked id and whether it is now selected.
    map->setPickingCallback([&picks](const RenderableId& id, const bool& selected) { picks.emplace_back(id, selected); });
    hover(kSize / 2, kSize / 2);
    Pickable* shown = nullptr;
    // findNode looks the granule up in the scene context's index and hands back its node.
    ASSERT_TRUE(SceneGraph::findNode(map->sceneContext->index, granule, shown));
    EXPECT_TRUE(shown->hovered);
    click();
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].first, granule);
    EXPECT_TRUE(picks[0].second);
    EXPECT_EQ(shown->state, Pickable::Selected);

    // A click on the background deselects it.
    hover(1, 1);
    click();
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_FALSE(picks[1].second);
    EXPECT_EQ(map->selectionManager->selected, nullptr);

    // Loaded data cannot be deleted.
    hover(kSize / 2, kSize / 2);
    click();
    RenderableId deleted;
    // The reselected granule is loaded data: deleteSelected refuses it.
    EXPECT_FALSE(map->selectionManager->deleteSelected(deleted));
}

TEST_F(MapViewTest, TheRawPassReturnsThePhysicalValueUnderAPixel)
{
    map->addDataSet(makeField(granule, 100.f), rasterCfg(granule));
    // A float target holds 18 as is, where an 8-bit target could not store it.
    OGL::FrameBuffer* target = makeTarget(kSize, kSize, OGL::ComponentType::Float);
    const float clear[4] = {0.f, 0.f, 0.f, 0.f};
    // Cleared to zero, so anything outside the granule reads 0.
    map->context->setClearColor(clear);
    map->context->clear(OGL::Context::ClearColor | OGL::Context::ClearDepth);
    // Draws only this granule's raw values into the bound target.
    map->scene->drawRawOf(map->context.get(), granule);
    // The centre of the field is column 4 of 8: raw 4, physical 4 x 2 + 10.
    OGL::PixelValue value = target->readPixel(kSize / 2, kSize / 2);
    EXPECT_NEAR(value.component<float>(0), 18.f, 1e-4);
    // Unbinds the float target before the test ends.
    target->unbind();
}

TEST_F(MapViewTest, DataSetsAreReplacedOnlyAtAnotherResolutionAndPrunedOutsideTheRenderSet)
{
    auto first = makeField(granule, 100.f);
    map->addDataSet(first, rasterCfg(granule));
    // A second set at the same resolution leaves the first one in place.
    map->addDataSet(makeField(granule, 100.f), rasterCfg(granule));
    Pickable* shown = nullptr;
    ASSERT_TRUE(SceneGraph::findNode(map->sceneContext->index, granule, shown));
    EXPECT_EQ(shown, first.get());

    // A set at another resolution, 50, replaces the first.
    map->addDataSet(makeField(granule, 50.f), rasterCfg(granule));
    ASSERT_TRUE(SceneGraph::findNode(map->sceneContext->index, granule, shown));
    EXPECT_NE(shown, first.get());
    // Only this test's reference remains, so the map no longer holds the first set.
    EXPECT_EQ(first.use_count(), 1) << "the replaced data set was released";

    bool isDataSet = false;
    float resolution = 0.f;
    EXPECT_TRUE(renderer->shownResolution(granule, isDataSet, resolution));
    EXPECT_TRUE(isDataSet);
    EXPECT_EQ(resolution, 50.f);

    // The list names the ids to keep. The granule is listed and stays; the empty list prunes it,
    // and the centre shows the map's red again.
    map->removeRenderable({granule});
    EXPECT_TRUE(SceneGraph::findNode(map->sceneContext->index, granule, shown));
    map->removeRenderable({});
    EXPECT_FALSE(SceneGraph::findNode(map->sceneContext->index, granule, shown));
    EXPECT_EQ(frameAndRead(kSize / 2, kSize / 2), (std::array<int, 3>{255, 0, 0}));
}

TEST_F(MapViewTest, ACollectionConfigurationChangesItsLayer)
{
    // An id whose first field is false, used here as the collection's layer.
    const RenderableId layer{false, 7, 1, 0, 0, 0};
    map->addDataSet(makeField(granule, 100.f), rasterCfg(layer));
    RenderingCfg cfg = rasterCfg(layer);
    cfg.color = {0, 0, 255};
    map->updateRenderingCfg(cfg);
    EXPECT_EQ(frameAndRead(kSize / 2, kSize / 2), (std::array<int, 3>{0, 0, 255}));

    // A granule-level configuration is not applied to the layer.
    RenderingCfg granuleCfg = rasterCfg(granule);
    granuleCfg.color = {255, 255, 255};
    // A configuration under the granule's id leaves the layer's blue untouched.
    map->updateRenderingCfg(granuleCfg);
    EXPECT_EQ(frameAndRead(kSize / 2, kSize / 2), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(MapViewTest, TheCursorReportGivesTheGeographicPositionOrLostInSpace)
{
    struct Report {
        float longitude;
        float latitude;
        bool valid;
    };
    std::vector<Report> reports;
    map->setCursorCallback([&reports](const float& longitude, const float& latitude, const bool& valid) {
        reports.push_back({longitude, latitude, valid});
    });
    // lookAtLonLat reports the cursor at once, so reports is filled before any cursor event.
    map->lookAtLonLat(0, 10.f, 20.f);
    ASSERT_FALSE(reports.empty());
    renderer->onCursorPos(kSize / 2, kSize / 2);
    EXPECT_TRUE(reports.back().valid);
    EXPECT_NEAR(reports.back().longitude, 10.f, 3.f);
    EXPECT_NEAR(reports.back().latitude, 20.f, 3.f);
    // The corner (0, 0) is off the globe and is reported as invalid.
    renderer->onCursorPos(0, 0);
    EXPECT_FALSE(reports.back().valid);
    // A position beyond the view is also invalid, with longitude 0.
    renderer->onCursorPos(kSize + 5, 3);
    EXPECT_FALSE(reports.back().valid);
    EXPECT_EQ(reports.back().longitude, 0.f);
}

TEST_F(MapViewTest, TheInputSwitchesDecideWhatReachesTheGlobe)
{
    Vorlanex::TestSupport::LogCapture log;
    int extractions = 0;
    renderer->extractionRequestCallback = [&extractions] { ++extractions; };
    // Keys off: taken without acting, one debug line a press, so that no
    // key is reported as one nobody wanted.
    renderer->keysEnabled = false;
    // Press and release are both taken, yet only one line is logged for the pair.
    EXPECT_TRUE(renderer->onKey(69, 0, 1, 0));
    EXPECT_TRUE(renderer->onKey(69, 0, 0, 0));
    EXPECT_EQ(extractions, 0);
    EXPECT_EQ(log.count("Key 69 ignored: a picked object's window holds the globe"), 1u);
    renderer->keysEnabled = true;
    EXPECT_TRUE(renderer->onKey(90, 0, 1, 0)) << "the globe takes every key, even one it ignores";
    // With keys on, key 69 asks for an extraction through the callback.
    renderer->onKey(69, 0, 1, 0);
    EXPECT_EQ(extractions, 1);

    // Mouse off: the wheel and the middle button are taken without acting, a
    // debug line for each wheel step and middle press; the pointer moves what
    // it hovers, not the camera, even with the left button held; the other
    // buttons still pick.
    renderer->mouseEnabled = false;
    // Reset so that the hover following the pointer can be seen.
    map->cursor = {0, 0};
    const float distance = map->scene->getDistance();
    // The lon/lat under the view's centre: it moves only if the camera turns.
    auto centre = [this] {
        glm::vec3 point(0.f);
        EXPECT_TRUE(map->scene->screenToGlobe(map->viewport, map->viewport / 2, point));
        return map->scene->globeToLonLat(point);
    };
    const glm::vec2 before = centre();
    log.clear();
    // Left button held across two moves and released: the hover follows the pointer, but the
    // centre stays put.
    EXPECT_TRUE(renderer->onMouseButton(0, 1, 0));
    EXPECT_TRUE(renderer->onCursorPos(3, 3));
    EXPECT_EQ(map->cursor, glm::ivec2(3, 3)) << "the hover follows the pointer";
    EXPECT_TRUE(renderer->onCursorPos(60, 40));
    EXPECT_TRUE(renderer->onMouseButton(0, 0, 0));
    EXPECT_EQ(centre(), before) << "no drag";
    // The wheel step is taken, but the camera distance does not change.
    EXPECT_TRUE(renderer->onScroll(0, 1));
    EXPECT_EQ(map->scene->getDistance(), distance);
    // The middle button draws no shape vertex and logs once for its press.
    EXPECT_TRUE(renderer->onMouseButton(2, 1, 0));
    EXPECT_TRUE(renderer->onMouseButton(2, 0, 0));
    EXPECT_TRUE(map->shapeDrawing->points.empty()) << "no vertex drawn";
    EXPECT_EQ(log.count("Wheel step ignored: a picked object's window holds the globe"), 1u);
    EXPECT_EQ(log.count("Mouse button 2 ignored: a picked object's window holds the globe"), 1u);
    // Buttons 0 and 1 are still taken while the mouse is off.
    EXPECT_TRUE(renderer->onMouseButton(0, 1, 0));
    EXPECT_TRUE(renderer->onMouseButton(1, 1, 0));
}

TEST_F(MapViewTest, TheCameraCallbackFollowsTheGroundResolution)
{
    int changes = 0;
    renderer->cameraChangedCallback = [&changes] { ++changes; };
    // The first measure differs from the initial 0, so the callback fires once.
    renderer->onCursorPos(10, 10);
    EXPECT_EQ(changes, 1) << "the first measure differs from 0";
    // A 2-pixel move leaves the ground resolution unchanged: no call.
    renderer->onCursorPos(12, 10);
    EXPECT_EQ(changes, 1);
    float before = renderer->metersPerPixel();
    // A wheel step zooms in, lowering metres per pixel. It fires the callback again and updates
    // the context's copy.
    renderer->onScroll(0, 1);
    EXPECT_EQ(changes, 2);
    EXPECT_LT(renderer->metersPerPixel(), before);
    EXPECT_EQ(map->context->metresPerPixel, renderer->metersPerPixel());
}

TEST_F(MapViewTest, CursorPositionsAreScaledToFramebufferPixels)
{
    // At scale 2 the position is truncated and then doubled: 10.7 becomes 10, then 20, and 20.2
    // becomes 20, then 40. Scaling first would give 21 for x.
    ASSERT_TRUE(renderer->initialize("OpenGL3", kSize, kSize, &colormaps, &resources, 2.f));
    renderer->onCursorPos(10.7, 20.2);
    EXPECT_EQ(renderer->map->cursor, glm::ivec2(20, 40));
}

TEST_F(MapViewTest, AnUnknownRendererNameFallsBackAndOpenGLES2IsRefused)
{
    Vorlanex::TestSupport::LogCapture log;
    // An unknown name falls back to the default renderer, and initialize still succeeds.
    ASSERT_TRUE(renderer->initialize("Vulkan", kSize, kSize, &colormaps, &resources, 1.f));
    EXPECT_TRUE(log.contains("Unknown renderer name:  Vulkan, default renderer used."));
    // A long name is cut, so that the line stays one can read.
    ASSERT_TRUE(renderer->initialize(std::string(100000, 'V'), kSize, kSize, &colormaps, &resources, 1.f));
    EXPECT_TRUE(log.contains("Unknown renderer name:  " + std::string(64, 'V') +
                             "... (100000 bytes), default renderer used."));
    // OpenGLES2 makes initialize fail and leaves no map.
    EXPECT_FALSE(renderer->initialize("OpenGLES2", kSize, kSize, &colormaps, &resources, 1.f));
    EXPECT_EQ(renderer->map, nullptr);
}

} // namespace

// Arrows and barbs get their sprite geometry and streamlines their particles
// when their data set joins the scene, with the configuration's counts.
TEST_F(MapViewTest, VectorFieldsGetTheirGeometryWhenAdded)
{
    struct Case {
        uint8_t method;
        uint32_t particles, length;
        RendererKind kind;
        bool sprites, drawable;
    };
    // Arrows and barbs get sprite data, and the counts are ignored. Streamlines get particles,
    // drawable only with a count above 0. A raster gets neither, whatever its counts.
    const std::vector<Case> cases = {
        {Vorlanex::RenderArrows, 0, 0, RendererKind::Arrows, true, false},
        {Vorlanex::RenderWindBarbs, 0, 0, RendererKind::Barbs, true, false},
        {Vorlanex::RenderStreamlines, 300, 8, RendererKind::UVStreamlines, false, true},
        {Vorlanex::RenderStreamlines, 0, 8, RendererKind::UVStreamlines, false, false},
        {Vorlanex::RenderRaster, 300, 8, RendererKind::Raster, false, false},
    };
    uint32_t variable = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << int(c.method));
        // ++variable gives each case its own id, so no case replaces another.
        RenderableId id(true, 7, 1, 7, 42, ++variable);
        RenderingCfg cfg = rasterCfg(id);
        cfg.renderMethod = c.method;
        cfg.particlesCount = c.particles;
        cfg.streamlineLength = c.length;
        std::shared_ptr<DataSet> wind = makeWind(id, 100.f);
        map->addDataSet(wind, cfg);
        EXPECT_EQ(wind->vectorFieldData != nullptr, c.sprites);
        EXPECT_EQ(wind->streamlinesData && wind->streamlinesData->drawable(), c.drawable);
        if (c.drawable) {
            EXPECT_EQ(wind->streamlinesData->particlesCount, c.particles);
            // Drawable streamlines also have regions computed where they can be seen.
            EXPECT_FALSE(wind->visibleRegions.empty());
        }
        // The node's renderer kind must follow the render method.
        auto node = map->sceneGraph->nodeIndex.find(id);
        ASSERT_TRUE(node);
        EXPECT_EQ((*node)->rendering->kind, c.kind);
    }
}

// Streamlines of a wind over the view's centre show on the globe and change
// from frame to frame as they move.
TEST_F(MapViewTest, StreamlinesAnimateOverTheGlobe)
{
    RenderingCfg cfg = rasterCfg(granule);
    cfg.renderMethod = Vorlanex::RenderStreamlines;
    // 2000 particles with trails of 16, white, and a max of 10, the wind's own speed.
    cfg.particlesCount = 2000;
    cfg.streamlineLength = 16;
    cfg.color = {255, 255, 255};
    cfg.max = 10.f;
    // The gray colormap comes from the demo workspace's colormaps.
    colormaps.loadDirectory(std::string(VORLANEX_DEMO_WORKSPACE) + "/colormaps");
    cfg.colormap = "gray";
    // The wind's square spans lon -40..40, lat -40..40, around the view's centre.
    std::shared_ptr<DataSet> wind = makeWind(granule, 100.f);
    map->addDataSet(wind, cfg);
    auto picture = [&] {
        // A step is due at every frame, however fast the frames come.
        wind->streamlinesData->lastPhysicsTime -= StreamlinesData::kStepNanoseconds;
        renderer->render();
        std::vector<unsigned char> rgba(kSize * kSize * 4);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    };
    auto whitish = [](const std::vector<unsigned char>& rgba) {
        int count = 0;
        for (size_t p = 0; p < rgba.size(); p += 4)
            count += rgba[p + 1] > 60 ? 1 : 0; // the test globe has no green
        return count;
    };
    std::vector<unsigned char> first;
    // Ten frames let the particles spread before the picture is taken; one more frame must then
    // differ.
    for (int frame = 0; frame < 10; ++frame)
        first = picture();
    std::vector<unsigned char> later = picture();
    // More than 20 pixels must carry green, which only the streamlines add.
    EXPECT_GT(whitish(first), 20);
    EXPECT_NE(first, later);
}

