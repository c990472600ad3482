// The assembled viewer on the machine's GL implementation, built as main
// builds it on the demo workspace: the frame with every default panel shown
// and the demo sea surface temperature on the globe, against a frame of the
// globe alone in the same run; and the time from a click on the catalogue's
// row (an X event through the server to the window) to the first frame that
// shows the data.

#include "BenchViewer.h"

#include "globe/MapRenderer.h"
#include "ui/views/NanoguiAdvancedRenderingControl.h"
#include "ui/views/NanoguiRenderingWidget.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Vorlanex;
using namespace Vorlanex::BenchSupport;

namespace {

using Clock = std::chrono::steady_clock;

BenchViewer* viewer = nullptr;
double globeFrameSeconds = 0.0;

// The globe alone, measured before any data or panel is drawn: no data, no
// user interface; the unit of the frame's ratio.
double medianGlobeFrame()
{
    std::vector<double> times;
    for (int i = 0; i < 60; ++i) {
        auto start = Clock::now();
        viewer->assembly->renderer()->render();
        glFinish();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

// One frame's renderers, with the frame's ratio to the globe alone.
template <typename Frame>
void timed(benchmark::State& state, Frame frame)
{
    double total = 0.0;
    for (auto _ : state) {
        auto start = Clock::now();
        frame();
        glFinish();
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double perFrame = total / static_cast<double>(state.iterations());
    state.counters["ms"] = perFrame * 1e3;
    state.counters["globe_ms"] = globeFrameSeconds * 1e3;
    state.counters["vs_globe"] = globeFrameSeconds > 0 ? perFrame / globeFrameSeconds : 0.0;
}

// The frame as the window draws it: the globe with the sea surface
// temperature, then the rendering menu, the palette open on it, the
// timeline, the side menu on the catalogue and the camera panel.
void BM_AssembledViewerFrame(benchmark::State& state)
{
    timed(state, [] { viewer->window.render(0.0, 0.0); });
}

// Its two parts: the globe with the data, and the user interface over it.
void BM_GlobeWithDataFrame(benchmark::State& state)
{
    timed(state, [] { viewer->assembly->renderer()->render(); });
}

void BM_UserInterfaceFrame(benchmark::State& state)
{
    timed(state, [] { viewer->ui.renderer.render(); });
}

// A click on the catalogue's row with the timeline on a day not loaded yet:
// the click's way through the server and the screen, the granule search, the
// demo plug-in's load on the data worker, the data set built, handed over,
// uploaded and drawn, until the frame that shows it is finished.
void BM_CatalogueClickToFirstFrame(benchmark::State& state)
{
    Engine& engine = viewer->application.engine;
    uint64_t t = kMarch7Noon;
    for (auto _ : state) {
        state.PauseTiming();
        if (engine.collectionsControl.model.entries.at(kSst).selected)
            engine.collectionsControl.model.setSelected(kSst, false, false);
        viewer->turnUntil([] { return !viewer->shows(); });
        t = viewer->nextDayWithData(t); // a day whose field is not in memory yet
        engine.timeline.model.setDatetime(t, false);
        const nanogui::Vector2i at = viewer->tickBox();
        viewer->turn();
        state.ResumeTiming();

        viewer->click(at);
        const bool shown = viewer->turnUntil([] { return viewer->shows(); });
        viewer->turn(); // the frame that draws it
        glFinish();

        state.PauseTiming();
        if (!shown) {
            state.SkipWithError("the ticked variable never reached the globe");
            return;
        }
        state.ResumeTiming();
    }
}

BENCHMARK(BM_AssembledViewerFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobeWithDataFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UserInterfaceFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogueClickToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

// The sea surface temperature on the globe and the palette open on it.
bool showEveryPanel()
{
    Engine& engine = viewer->application.engine;
    engine.timeline.model.setDatetime(kMarch7Noon, false);
    viewer->turn();
    engine.collectionsControl.model.setSelected(kSst, true, false);
    if (!viewer->turnUntil([] { return viewer->shows(); }))
        return false;
    auto* row = dynamic_cast<NanoguiRenderingWidget*>(engine.renderingControl.widgets().at(kSst));
    engine.renderingControl.advanced.setTarget(row);
    viewer->turn();
    return viewer->assembly->tree.palette->visible();
}

} // namespace

int main(int argc, char** argv)
{
    if (!BenchViewer::initProcess())
        return 1;
    auto owned = std::make_unique<BenchViewer>();
    viewer = owned.get();
    if (!viewer->open("vorlanex-viewer-bench.sqlite")) {
        std::fprintf(stderr, "No OpenGL 3.3 core context or no demo workspace\n");
        return 1;
    }
    viewer->turnUntilVisible();
    medianGlobeFrame(); // warm-up
    globeFrameSeconds = medianGlobeFrame();
    if (!showEveryPanel()) {
        std::fprintf(stderr, "The demo sea surface temperature never reached the globe\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    owned.reset();
    return 0;
}
