// Frame times of the globe view on the machine's GL implementation, at the
// demo window's size: the globe alone and with one globe-wide raster.

#include "GlobeBenchWindow.h"

#include "data/CollectionCfg.h"
#include "data/Grid.h"
#include "data/RenderingCfg.h"
#include "engine/BucketInfo.h"
#include "globe/DataSet.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "renderers/GPUDataBuilder.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// A float field over the whole globe, as the demo's finest sea-surface field.
std::shared_ptr<DataSet> globeField(const Vorlanex::RenderableId& id, uint16_t width, uint16_t height)
{
    std::vector<float> values(size_t{width} * height);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(std::sin(static_cast<double>(i % width) * 0.01) * 15.0 + 15.0);
    Vorlanex::BucketInfo info;
    info.channels = 1;
    info.width = width;
    info.height = height;
    info.dataType = Vorlanex::BucketInfo::Float32;
    info.offsets = {0.f};
    info.scaleFactors = {1.f};
    info.fillValues = {-999.f};
    Vorlanex::Grid grid;
    grid.nx = 65;
    grid.ny = 33;
    for (int row = 0; row < grid.ny; ++row)
        for (int column = 0; column < grid.nx; ++column)
            grid.gcps.push_back({90.f - 180.f * row / 32.f, -180.f + 360.f * column / 64.f,
                                 static_cast<uint16_t>(std::min(width - 1, column * width / 64)),
                                 static_cast<uint16_t>(std::min(height - 1, row * height / 32))});
    GPUDataBuilder builder;
    return std::shared_ptr<DataSet>(builder.build(values.data(), info, Vorlanex::CollectionCfg(), id, grid, 20000.f));
}

void frames(benchmark::State& state, MapRenderer& renderer)
{
    for (auto _ : state) {
        renderer.render();
        glFinish();
    }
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
    cfg.min = 0.f;
    cfg.max = 30.f;
    cfg.colormap = "viridis";
    cfg.interpolation = 1;
    view.renderer->map->addDataSet(globeField(id, 2048, 1024), cfg);
    frames(state, *view.renderer);
}

BENCHMARK(BM_GlobeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GlobeFrameWithRaster)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
