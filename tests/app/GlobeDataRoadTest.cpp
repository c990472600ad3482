#include "GLFixture.h"
#include "TickingCatalogue.h"

#include "app/Application.h"
#include "app/EngineCallbacks.h"
#include "engine/FakeRenderingViews.h"
#include "engine/FakeTimelineView.h"
#include "engine/DummyMetadataStore.h"
#include "engine/InMemoryDataStore.h"
#include "engine/PluginsLoaderImpl.h"
#include "globe/DataSet.h"
#include "globe/GlobeScene.h"
#include "globe/Camera.h"
#include "globe/MapMain.h"
#include "globe/Node.h"
#include "globe/Pickable.h"
#include "globe/MapRenderer.h"
#include "globe/SceneContext.h"
#include "globe/SceneGraph.h"
#include "renderers/Polyline.h"
#include "renderers/VectorFieldData.h"
#include "support/LogCapture.h"

#include <GL/glew.h>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

constexpr int kSize = 64;
constexpr uint64_t kMarch7Noon = 1741348800; // the demo source has data on that day
const VariableId kSst{2, 1, 1};              // the demo sea surface temperature, turbo over 271..302 K
const VariableId kWindArrows{2, 2, 1};       // the demo wind as arrows
const VariableId kDrifters{2, 3, 1};         // the demo drifters as trajectories

// The whole road on the real view: the catalogue tick, the time-window search,
// the data worker loading the demo plug-in's field, the frame loop handing it
// to the scene, and the colour pass.
class GlobeDataRoadTest : public GLTestSupport::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        if (HasFatalFailure())
            return;
        std::string workspace = VORLANEX_DEMO_WORKSPACE;
        resources.worldMapPath = workspace + "/images/earth_lowres.png";
        Engine& engine = application.engine;
        engine.settings.plugins = std::filesystem::path(VORLANEX_DEMO_PLUGINS).parent_path().string();
        engine.settings.colormaps = workspace + "/colormaps";
        engine.settings.minGranuleScreenEstate = 0.05f;
        resources.arrowsDir = workspace + "/images/arrows/pgm/";
        resources.windBarbsDir = workspace + "/images/windBarbs/pgm/";
        renderer = std::make_unique<MapRenderer>();
        const glm::ivec2 size = viewSize();
        ASSERT_TRUE(renderer->initialize("OpenGL3", size.x, size.y, &engine.colormapManager, &resources, 1.f));
        engine.init(renderer.get(), &metadata, &store, &loader, nullptr);
        callbacks.install(engine);
        ASSERT_TRUE(engine.collectionsControl.init(&engine.metadataMediator, &catalogue));
        engine.renderingControl.init(&list, &engine.colormapManager);
        TimelineCfg timelineCfg;
        timelineCfg.minYear = 2000;
        timelineCfg.maxYear = 2100;
        engine.timeline.init(&timelineView, timelineCfg);
        ASSERT_TRUE(application.dataWorkers.init(1, &application.dataScheduler));
        engine.dataPool = &application.dataWorkers;
        engine.sourcesControl.addSource("embedded");
    }

    void TearDown() override
    {
        application.stop();
        renderer.reset();
        GLFixture::TearDown();
    }

    // The view's size in pixels, which decides the resolutions loaded.
    virtual glm::ivec2 viewSize() const { return {kSize, kSize}; }

    // Ticks the variable at kMarch7Noon and hands the display jobs to the
    // scene until an entity of its collection is shown; null after 30 s.
    Pickable* tickAndWait(const VariableId& variable)
    {
        EXPECT_TRUE(catalogue.listed.count(variable));
        catalogue.click(variable, true, false);
        application.engine.timeline.model.setDatetime(kMarch7Noon, false);
        MapMain& map = *renderer->map;
        Pickable* shown = nullptr;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (shown == nullptr && std::chrono::steady_clock::now() < deadline) {
            application.dispatchDisplayJobs(renderer.get());
            map.sceneContext->index.forEach([&](Pickable* const& entity) {
                if (entity->id.collectionSourceId == variable.collection.sourceId &&
                    entity->id.collectionId == variable.collection.collectionId)
                    shown = entity;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return shown;
    }

    std::array<int, 3> centrePixel()
    {
        renderer->render();
        unsigned char rgba[4] = {0, 0, 0, 0};
        glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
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
    Application application; // its data worker stops before the view goes
};

TEST_F(GlobeDataRoadTest, ATickedRasterAppearsInItsColormapColours)
{
    std::array<int, 3> bare = centrePixel();
    ASSERT_TRUE(catalogue.listed.count(kSst));
    catalogue.click(kSst, true, false);
    application.engine.timeline.model.setDatetime(kMarch7Noon, false);

    MapMain& map = *renderer->map;
    Pickable* shown = nullptr;
    auto shownAnything = [&] {
        bool found = false;
        map.sceneContext->index.forEach([&](Pickable* const& entity) {
            if (entity->id.collectionSourceId == 2 && entity->id.collectionId == 1) {
                shown = entity;
                found = true;
            }
        });
        return found;
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!shownAnything() && std::chrono::steady_clock::now() < deadline) {
        application.dispatchDisplayJobs(renderer.get());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(shown, nullptr) << "the loaded field never reached the scene";

    // Longitude 0, latitude 0 is sea at 301.65 K in the demo field: near the
    // top of turbo over 271..302 K.
    Colormap turbo;
    ASSERT_TRUE(application.engine.colormapManager.getColormap("turbo", turbo));
    double t = (301.65 - 271.0) / (302.0 - 271.0) * static_cast<double>(turbo.size() - 1);
    glm::u8vec3 low = turbo[static_cast<size_t>(std::floor(t))];
    glm::u8vec3 high = turbo[std::min(turbo.size() - 1, static_cast<size_t>(std::ceil(t)))];
    std::array<int, 3> pixel = centrePixel();
    EXPECT_NE(pixel, bare);
    for (int c = 0; c < 3; ++c) {
        int lower = std::min(low[c], high[c]) - 6;
        int upper = std::max(low[c], high[c]) + 6;
        EXPECT_GE(pixel[c], lower) << "channel " << c;
        EXPECT_LE(pixel[c], upper) << "channel " << c;
    }
}

// A drifter of the time window arrives as a line, not a data set: a
// trajectory of its hourly points with their values, drawn and picked.
TEST_F(GlobeDataRoadTest, TickedDriftersBecomeTrajectories)
{
    Pickable* shown = tickAndWait(kDrifters);
    auto* line = dynamic_cast<Polyline*>(shown);
    ASSERT_NE(line, nullptr) << "no drifter reached the scene as a line";
    EXPECT_EQ(line->points.size(), 73u);
    EXPECT_EQ(line->values.at(0).size(), 73u);
    EXPECT_EQ(line->indexCount, 72u * 6);
    EXPECT_NE(line->pickingId, 0u);
    auto node = renderer->map->sceneGraph->nodeIndex.find(line->id);
    ASSERT_TRUE(node);
    EXPECT_EQ((*node)->parent->rendering->kind, RendererKind::Trajectory);
}

class WholeGlobeDataRoadTest : public GlobeDataRoadTest {
protected:
    glm::ivec2 viewSize() const override { return {1280, 800}; }
};

// At the demo window's size the whole globe is in view, and the wind's
// resolution the engine loads for it puts an arrow about every 35 pixels at
// the middle of the view.
TEST_F(WholeGlobeDataRoadTest, TheDemoWindsArrowsAre30To40PixelsApart)
{
    auto* wind = dynamic_cast<DataSet*>(tickAndWait(kWindArrows));
    ASSERT_NE(wind, nullptr) << "the wind never reached the scene";
    ASSERT_NE(wind->vectorFieldData, nullptr);
    const MapMain& map = *renderer->map;
    auto* scene = dynamic_cast<GlobeScene*>(map.scene.get());
    ASSERT_NE(scene, nullptr);
    const glm::mat4 mvp = scene->camera->projection * scene->camera->view * scene->camera->model;
    auto pixel = [&](size_t k) {
        const float lon = glm::radians(wind->lons[k]);
        const float lat = glm::radians(wind->lats[k]);
        glm::vec4 clip = mvp * glm::vec4(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat), 1.f);
        return (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(1280.f, 800.f);
    };
    // The GCP nearest to longitude 0, latitude 0, in the middle of the view.
    size_t middle = 0;
    for (size_t k = 0; k < wind->lons.size(); ++k) {
        if (std::hypot(wind->lons[k], wind->lats[k]) < std::hypot(wind->lons[middle], wind->lats[middle]))
            middle = k;
    }
    EXPECT_LT(glm::distance(pixel(middle), glm::vec2(640.f, 400.f)), 20.f);
    for (size_t neighbour : {middle + 1, middle - 1, middle + wind->gcpCols, middle - wind->gcpCols}) {
        const float apart = glm::distance(pixel(middle), pixel(neighbour));
        EXPECT_GE(apart, 30.f) << neighbour;
        EXPECT_LE(apart, 40.f) << neighbour;
    }
}

} // namespace
