// Frame times of the globe view on the machine's GL implementation, at the
// demo window's size: the globe alone and with one globe-wide raster.

#include "GlobeBenchWindow.h"
#include "GlobeField.h"

#include "data/RenderingCfg.h"
#include "globe/DataSet.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

void frames(benchmark::State& state, MapRenderer& renderer)
{
    // glFinish waits for the GPU, so each iteration times a whole frame, not just its submission.
    for (auto _ : state) {
        renderer.render();
        glFinish();
    }
    // kIsRate divides the iteration count by the elapsed time, giving frames per second.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_GlobeFrame(benchmark::State& state)
{
    GlobeBench::View view;
    if (!view.ready(state))
        return;
    frames(state, *view.renderer);
}

void BM_GlobeFrameWithRaster(benchmark::State& state)
{
    GlobeBench::View view;
    if (!view.ready(state))
        return;
    Vorlanex::RenderableId id(true, 2, 1, 2, 1, 0);
    Vorlanex::RenderingCfg cfg;
    cfg.id = id;
    cfg.rendered = true;
    cfg.opacity = 0.8f;
    cfg.zIndex = 1.f;
    // The colour range spans the 0 to 30 values that globeField produces.
    cfg.min = 0.f;
    cfg.max = 30.f;
    cfg.colormap = "viridis";
    cfg.interpolation = 1;
    // 65 columns give 33 rows of control points, a coarser grid than 181 would give.
    view.renderer->map->addDataSet(GlobeBench::globeField(id, 2048, 1024, 65), cfg);
    frames(state, *view.renderer);
}

// Real time is used because GPU work does not count as the thread's CPU time.
BENCHMARK(BM_GlobeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GlobeFrameWithRaster)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
