// Frame times of the demo's vector fields and lines on the globe view, each
// as a ratio to the frame of the globe alone measured in the same run: the
// demo wind as arrows, as wind barbs and as streamlines of 65 536 particles of
// 16 points (and of the demo configuration's 5 000), and the eight drifters of a 30-day time window as trajectories. The
// data come through the whole road (catalogue tick, demo plug-ins, data
// worker) at the demo window's size, so the engine picks the resolution the
// viewer would.

#include "DemoRoad.h"

#include "globe/DataSet.h"
#include "globe/MapMain.h"
#include "globe/SceneContext.h"
#include "renderers/StreamlinesData.h"

#include <GL/glew.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

using namespace Vorlanex;

namespace {

constexpr uint64_t kMarch7 = 1741348800 + 3600; // 13:00 UTC, inside a six-hourly wind granule
constexpr uint64_t kThirtyDays = 30 * 86400;
constexpr int kBaselineFrames = 60;

// The demo road with what the vector benchmarks do on it: tick a variable
// until its entities are shown, and time frames.
struct VectorRoad : GlobeBench::DemoRoad {
    // Ticks the variable and hands display jobs to the scene until count of
    // its entities are shown, then for half a second more, so that the loads
    // still on their way arrive too.
    bool tick(const VariableId& variable, size_t count)
    {
        catalogue.click(variable, true, false);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (shown(variable).size() < count && std::chrono::steady_clock::now() < deadline)
            dispatchFor(std::chrono::milliseconds(2));
        dispatchFor(std::chrono::milliseconds(500));
        return shown(variable).size() >= count;
    }

    void dispatchFor(std::chrono::milliseconds duration)
    {
        auto end = std::chrono::steady_clock::now() + duration;
        do {
            application.dispatchDisplayJobs(view.renderer.get());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < end);
    }

    // Milliseconds of one frame, over frames frames.
    double frameTime(int frames)
    {
        auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < frames; ++f) {
            view.renderer->render();
            glFinish();
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
    }
};

struct Layer {
    VariableId variable;
    size_t entities = 1;
    uint32_t particles = 0; // streamlines: the configuration's counts
    uint32_t length = 0;
    uint64_t past = 0; // the time window before the current datetime
    // Loads granules however small on screen: a drifter's three days are
    // below the demo's threshold on a whole-globe view.
    bool everySize = false;
};

void frames(benchmark::State& state, const Layer& layer)
{
    if (!std::filesystem::exists(std::string(VORLANEX_DEMO_WORKSPACE) + "/images/arrows/pgm/0.pgm")) {
        state.SkipWithError("no sprites in the demo workspace");
        return;
    }
    VectorRoad road;
    if (!road.view.ready(state))
        return;
    if (layer.everySize)
        road.application.engine.settings.minGranuleScreenEstate = 0.f;
    TimelineModel& timeline = road.application.engine.timeline.model;
    timeline.setDatetime(kMarch7, false);
    if (layer.past > 0)
        timeline.setTimeframe(layer.past, 0);
    if (layer.particles > 0) {
        RenderingCfg* cfg = road.application.engine.renderingControl.model.collectionCfg(layer.variable);
        if (cfg == nullptr) {
            state.SkipWithError("no configuration for the variable");
            return;
        }
        cfg->particlesCount = layer.particles;
        cfg->streamlineLength = layer.length;
    }
    const double globe = road.frameTime(kBaselineFrames);
    if (!road.tick(layer.variable, layer.entities)) {
        state.SkipWithError("the ticked variable never reached the scene");
        return;
    }
    // Streamlines step at every frame here, as on a machine that draws no
    // more than 30 frames a second: the dearest case.
    std::vector<StreamlinesData*> animated;
    for (Pickable* entity : road.shown(layer.variable)) {
        auto* dataSet = dynamic_cast<DataSet*>(entity);
        if (dataSet != nullptr && dataSet->streamlinesData)
            animated.push_back(dataSet->streamlinesData.get());
    }
    auto render = [&] {
        for (StreamlinesData* data : animated)
            data->lastPhysicsTime -= StreamlinesData::kStepNanoseconds;
        road.view.renderer->render();
        glFinish();
    };
    for (int f = 0; f < 10; ++f)
        render();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        render();
    const double layerFrame =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.counters["globe_ms"] = globe;
    state.counters["frame_ms"] = layerFrame;
    state.counters["ratio"] = layerFrame / globe;
    state.counters["fps"] = 1000.0 / layerFrame;
    state.counters["shown"] = static_cast<double>(road.shown(layer.variable).size());
}

void BM_WindArrows(benchmark::State& state)
{
    frames(state, {{2, 2, 1}});
}

void BM_WindBarbs(benchmark::State& state)
{
    frames(state, {{2, 2, 2}});
}

void BM_WindStreamlines65536x16(benchmark::State& state)
{
    frames(state, {{2, 2, 3}, 1, 65536, 16});
}

// The demo configuration's own counts.
void BM_WindStreamlines5000x16(benchmark::State& state)
{
    frames(state, {{2, 2, 3}, 1, 5000, 16});
}

void BM_DrifterTrajectories30Days(benchmark::State& state)
{
    frames(state, {{2, 3, 1}, 8, 0, 0, kThirtyDays, true});
}

BENCHMARK(BM_WindArrows)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_WindBarbs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_WindStreamlines65536x16)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_WindStreamlines5000x16)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DrifterTrajectories30Days)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
