#include "renderers/GPUDataBuilder.h"

#include "data/CollectionCfg.h"
#include "data/Grid.h"
#include "engine/BucketInfo.h"
#include "globe/DataSet.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Vorlanex;

namespace {

constexpr uint16_t kWidth = 4096;
constexpr uint16_t kHeight = 2048;
constexpr float kFill = -999.f;

// A global one-channel float field; one pixel in holeEvery is missing.
std::vector<float> field(int holeEvery)
{
    std::vector<float> values(size_t{kWidth} * kHeight);
    for (size_t p = 0; p < values.size(); ++p)
        values[p] = holeEvery > 0 && p % static_cast<size_t>(holeEvery) == 0
                        ? kFill
                        : std::sin(static_cast<float>(p % kWidth) * 0.01f) + static_cast<float>(p / kWidth) * 0.001f;
    return values;
}

// 64 x 32 GCPs over the whole globe, first row north.
Grid globalGrid()
{
    Grid grid{64, 32, {}};
    for (int r = 0; r < grid.ny; ++r)
        for (int c = 0; c < grid.nx; ++c)
            grid.gcps.push_back({90.f - 180.f * r / (grid.ny - 1), -180.f + 360.f * c / (grid.nx - 1),
                                 static_cast<uint16_t>(c * (kWidth - 1) / (grid.nx - 1)),
                                 static_cast<uint16_t>(r * (kHeight - 1) / (grid.ny - 1))});
    return grid;
}

// Arg: one missing pixel every N (0: none).
void BM_GPUDataBuilderBuild(benchmark::State& state)
{
    const std::vector<float> values = field(static_cast<int>(state.range(0)));
    BucketInfo info;
    info.channels = 1;
    info.width = kWidth;
    info.height = kHeight;
    info.dataType = BucketInfo::Float32;
    info.offsets = {0.f};
    info.scaleFactors = {1.f};
    info.fillValues = {kFill};
    const Grid grid = globalGrid();
    const CollectionCfg collection;
    GPUDataBuilder builder;
    for (auto _ : state) {
        std::unique_ptr<DataSet> dataSet(builder.build(values.data(), info, collection, RenderableId(), grid, 1000.f));
        benchmark::DoNotOptimize(dataSet->mask->data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(values.size() * 4));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_GPUDataBuilderBuild)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
