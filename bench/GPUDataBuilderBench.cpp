#include "renderers/GPUDataBuilder.h"

#include "data/CollectionCfg.h"
#include "data/Grid.h"
#include "engine/BucketInfo.h"
#include "globe/DataSet.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace Vorlanex;

namespace {

constexpr float kFill = -999.f;

// A global one-channel float field; one pixel in holeEvery is missing.
std::vector<float> field(uint16_t width, uint16_t height, int holeEvery)
{
    std::vector<float> values(size_t{width} * height);
    for (size_t p = 0; p < values.size(); ++p)
        values[p] = holeEvery > 0 && p % static_cast<size_t>(holeEvery) == 0
                        ? kFill
                        : std::sin(static_cast<float>(p % width) * 0.01f) + static_cast<float>(p / width) * 0.001f;
    return values;
}

// 64 x 32 GCPs over the whole globe, first row north.
Grid globalGrid(uint16_t width, uint16_t height)
{
    Grid grid{64, 32, {}};
    for (int r = 0; r < grid.ny; ++r)
        for (int c = 0; c < grid.nx; ++c)
            grid.gcps.push_back({90.f - 180.f * r / (grid.ny - 1), -180.f + 360.f * c / (grid.nx - 1),
                                 static_cast<uint16_t>(c * (width - 1) / (grid.nx - 1)),
                                 static_cast<uint16_t>(r * (height - 1) / (grid.ny - 1))});
    return grid;
}

BucketInfo floatBucket(uint16_t width, uint16_t height)
{
    BucketInfo info;
    info.channels = 1;
    info.width = width;
    info.height = height;
    info.dataType = BucketInfo::Float32;
    info.offsets = {0.f};
    info.scaleFactors = {1.f};
    info.fillValues = {kFill};
    return info;
}

long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

using Seconds = std::chrono::duration<double>;

// The builder on a 4096 x 2048 float field. Arg: one missing pixel every N (0: none).
void BM_GPUDataBuilderBuild(benchmark::State& state)
{
    constexpr uint16_t kWidth = 4096;
    constexpr uint16_t kHeight = 2048;
    const std::vector<float> values = field(kWidth, kHeight, static_cast<int>(state.range(0)));
    const BucketInfo info = floatBucket(kWidth, kHeight);
    const Grid grid = globalGrid(kWidth, kHeight);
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

// One load after another of a square float field of Arg MiB, each data set
// dropped before the next is built (as the scene drops the day before, one
// load of the same size before the first measured), timed
// against a memcpy of the same bytes in the same iterations: ms_per_MiB and
// memcpy_ms_per_MiB, their ratio, and the pages faulted in per build.
void BM_GPUDataBuilderAgainstMemcpy(benchmark::State& state)
{
    const auto mebibytes = static_cast<size_t>(state.range(0));
    const auto side = static_cast<uint16_t>(std::lround(512.0 * std::sqrt(static_cast<double>(mebibytes))));
    const std::vector<float> values = field(side, side, 0);
    std::vector<float> copy(values.size(), 0.f); // touched once: memcpy writes resident pages
    const BucketInfo info = floatBucket(side, side);
    const Grid grid = globalGrid(side, side);
    const CollectionCfg collection;
    GPUDataBuilder builder;
    // A field of this size loaded once before, as the day before the first one measured.
    delete builder.build(values.data(), info, collection, RenderableId(), grid, 1000.f);
    Seconds building{0};
    Seconds copying{0};
    long faulted = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const long faults = pageFaults();
        {
            std::unique_ptr<DataSet> dataSet(
                builder.build(values.data(), info, collection, RenderableId(), grid, 1000.f));
            benchmark::DoNotOptimize(dataSet->mask->data());
        }
        faulted += pageFaults() - faults;
        const auto built = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), values.data(), values.size() * sizeof(float));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        const auto copied = std::chrono::steady_clock::now();
        building += built - start;
        copying += copied - built;
        state.SetIterationTime(Seconds(built - start).count());
    }
    const double loads = static_cast<double>(state.iterations());
    const double mib = static_cast<double>(values.size() * sizeof(float)) / (1 << 20);
    state.counters["ms_per_MiB"] = building.count() * 1e3 / loads / mib;
    state.counters["memcpy_ms_per_MiB"] = copying.count() * 1e3 / loads / mib;
    state.counters["x_memcpy"] = building.count() / copying.count();
    state.counters["page_faults"] = static_cast<double>(faulted) / loads;
}
BENCHMARK(BM_GPUDataBuilderAgainstMemcpy)->Arg(1)->Arg(16)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
