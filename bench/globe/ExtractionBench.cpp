// The extractions inside a polygon and along a polyline, each as a ratio to
// one drawn frame of the same view measured in the same run: at the demo
// window's size, over a globe-wide 2048 x 1024 float raster, a polygon that
// covers a quarter of the view and a polyline 1000 pixels long.

#include "GlobeBenchWindow.h"
#include "GlobeField.h"

#include "data/RenderingCfg.h"
#include "globe/DataSet.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kBaselineFrames = 30;
const Vorlanex::RenderableId kField(true, 2, 1, 2, 1, 0);

// The raster shown on a globe that fills the window, and a user shape of
// middle clicks at those window pixels, finished and selected.
bool prepare(GlobeBench::View& view, const std::vector<glm::ivec2>& clicks, bool polygon)
{
    MapMain& map = *view.renderer->map;
    ShapeDrawing& shapes = *map.shapeDrawing;
    shapes.polygonVariable = shapes.polygonTemplate = Vorlanex::RenderableId(true, 1, 1, 1, 1, 0);
    shapes.polylineVariable = shapes.polylineTemplate = Vorlanex::RenderableId(true, 1, 2, 1, 1, 0);
    Vorlanex::RenderingCfg cfg;
    cfg.id = kField;
    cfg.rendered = true;
    cfg.opacity = 0.8f;
    cfg.zIndex = 1.f;
    cfg.max = 30.f;
    cfg.colormap = "viridis";
    map.addDataSet(GlobeBench::globeField(kField, 2048, 1024, 181), cfg);
    map.setAltitude(4.0e6f);
    for (const glm::ivec2& at : clicks) {
        view.renderer->onCursorPos(at.x, at.y);
        view.renderer->onMouseButton(2, 1, 0);
        view.renderer->onMouseButton(2, 0, 0);
    }
    view.renderer->onKey(257, 36, 1, polygon ? 1 : 0);
    return map.shapeDrawing->points.empty();
}

double frameTime(MapRenderer& renderer, int frames)
{
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        renderer.render();
        glFinish();
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

void extractions(benchmark::State& state, const std::vector<glm::ivec2>& clicks, bool polygon)
{
    GlobeBench::View view;
    if (!view.ready(state))
        return;
    if (!prepare(view, clicks, polygon)) {
        state.SkipWithError("the shape was not made");
        return;
    }
    MapMain& map = *view.renderer->map;
    frameTime(*view.renderer, 5);
    const double frame = frameTime(*view.renderer, kBaselineFrames);
    size_t extracted = 0;
    double total = 0.0;
    for (auto _ : state) {
        MapMain::ExtractionBuckets buckets;
        buckets[kField].fillValues = {-999.f};
        auto start = std::chrono::steady_clock::now();
        if (polygon)
            map.extractInPolygon(buckets);
        else
            map.extractAlongPolyline(buckets);
        glFinish();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        extracted = buckets.count(kField) != 0 ? buckets.at(kField).image.width * buckets.at(kField).image.height : 0;
        state.ResumeTiming();
    }
    if (extracted == 0) {
        state.SkipWithError("nothing was extracted");
        return;
    }
    const double extraction = total / static_cast<double>(state.iterations());
    state.counters["frame_ms"] = frame;
    state.counters["extraction_ms"] = extraction;
    state.counters["ratio"] = extraction / frame;
    state.counters["pixels"] = static_cast<double>(extracted);
}

// A rectangle of 640 x 400 pixels around the middle of the 1280 x 800 view.
void BM_ExtractInPolygonQuarterView(benchmark::State& state)
{
    extractions(state, {{320, 200}, {960, 200}, {960, 600}, {320, 600}}, true);
}

// From 500 pixels left of the middle to 500 right of it.
void BM_ExtractAlongPolyline1000Pixels(benchmark::State& state)
{
    extractions(state, {{140, 400}, {1140, 400}}, false);
}

BENCHMARK(BM_ExtractInPolygonQuarterView)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExtractAlongPolyline1000Pixels)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
