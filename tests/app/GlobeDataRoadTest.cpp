#include "GLFixture.h"
#include "TickingCatalogue.h"

#include "app/Application.h"
#include "app/EngineCallbacks.h"
#include "engine/FakeRenderingViews.h"
#include "engine/FakeTimelineView.h"
#include "engine/DummyMetadataStore.h"
#include "engine/InMemoryDataStore.h"
#include "engine/PluginsLoaderImpl.h"
#include "globe/MapMain.h"
#include "globe/Pickable.h"
#include "globe/MapRenderer.h"
#include "globe/SceneContext.h"
#include "globe/SceneGraph.h"
#include "support/LogCapture.h"

#include <GL/glew.h>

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
        renderer = std::make_unique<MapRenderer>();
        ASSERT_TRUE(renderer->initialize("OpenGL3", kSize, kSize, &engine.colormapManager, &resources, 1.f));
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

} // namespace
