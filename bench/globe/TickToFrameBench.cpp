// From the tick of a variable in the catalogue to the first frame that shows
// it: time-window search, the demo plug-in's load on the data worker, the data
// set built, handed to the scene, meshed, uploaded and drawn.

#include "DemoRoad.h"

#include <GL/glew.h>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace Vorlanex;

namespace {

constexpr uint64_t kMarch7Noon = 1741348800;
const VariableId kSst{2, 1, 1};

// Pages the process had to fault in so far, whatever the machine's load: each
// fresh page of a buffer costs a fault on first touch, a reused one none.
long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// page_faults: per tick, from the tick to the frame.
void BM_TickToFirstFrame(benchmark::State& state)
{
    long faulted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto road = std::make_unique<GlobeBench::DemoRoad>();
        if (!road->view.ready(state))
            return;
        road->application.engine.timeline.model.setDatetime(kMarch7Noon, false);
        const long faults = pageFaults();
        state.ResumeTiming();

        road->catalogue.click(kSst, true, false);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (road->shown(kSst).empty() && std::chrono::steady_clock::now() < deadline) {
            road->application.dispatchDisplayJobs(road->view.renderer.get());
            std::this_thread::yield();
        }
        road->view.renderer->render();
        glFinish();

        state.PauseTiming();
        faulted += pageFaults() - faults;
        if (road->shown(kSst).empty())
            state.SkipWithError("the ticked variable never reached the scene");
        road.reset();
        state.ResumeTiming();
    }
    state.counters["page_faults"] =
        benchmark::Counter(static_cast<double>(faulted), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_TickToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Browsing in a view that has been drawing: from moving the timeline to the
// next day with data to the first frame that shows that day's field.
void BM_NextDayToFirstFrame(benchmark::State& state)
{
    GlobeBench::DemoRoad road;
    if (!road.view.ready(state))
        return;
    Engine& engine = road.application.engine;
    auto showing = [&road, &engine](uint64_t day) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const auto& granules = engine.renderedGranules;
        auto shownDay = [&] {
            for (Pickable* entity : road.shown(kSst))
                if (entity->id.granuleId == day)
                    return true;
            return false;
        };
        while (!shownDay() && std::chrono::steady_clock::now() < deadline) {
            road.application.dispatchDisplayJobs(road.view.renderer.get());
            std::this_thread::yield();
        }
        road.view.renderer->render();
        glFinish();
        return !granules.empty() && shownDay();
    };
    uint64_t t = kMarch7Noon;
    engine.timeline.model.setDatetime(t, false);
    road.catalogue.click(kSst, true, false);
    if (!showing(engine.renderedGranules.begin()->second.front().granuleId)) {
        state.SkipWithError("the ticked variable never reached the scene");
        return;
    }
    long faulted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The next day that holds data, found before the clock runs.
        uint64_t day = 0;
        do {
            t += 86400;
            std::vector<CollectionRequest> requests{{kSst.collection, false}};
            MetadataMediator::GranulesByCollection found;
            engine.metadataMediator.searchGranules(t, t, t, requests, 0.f, found);
            day = found.empty() ? 0 : found.begin()->second.front().granuleId;
        } while (day == 0);
        const long faults = pageFaults();
        state.ResumeTiming();
        engine.timeline.model.setDatetime(t, false);
        if (!showing(day)) {
            state.SkipWithError("the next day never reached the scene");
            return;
        }
        faulted += pageFaults() - faults;
    }
    state.counters["page_faults"] =
        benchmark::Counter(static_cast<double>(faulted), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_NextDayToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace
