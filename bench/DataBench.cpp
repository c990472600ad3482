/*
 * Times the engine's data side: the granule index is searched by time window and for the previous
 * and next granule, and the demo datastream plug-in loads one field for real. The two index
 * benchmarks each build their own 100 000-granule index outside the timed loop. The plug-in
 * benchmark points the process-wide path handler and datastream manager at locals for its duration
 * and clears them before returning.
 */
#include "engine/PluginsLoaderImpl.h"
#include "engine/PluginsManager.h"
#include "engine/SourcesControlModel.h"
#include "engine/UserGenerated.h"
#include "runtime/PathImpl.h"

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace Vorlanex;

namespace {

constexpr uint64_t kStart = 1735689600; // 2025-01-01
constexpr uint64_t kHour = 3600;

// 100 000 hourly granules spread over four collections (about three years each).
void fill(UserGenerated& index)
{
    // k % 4 + 1 cycles collection ids 1 to 4 and k / 4 advances one hour every four granules, so
    // each hour holds one granule per collection; 100000 / 4 = 25000 hours, about 1042 days.
    for (uint64_t k = 0; k < 100000; ++k) {
        GranuleMetadata granule;
        granule.collectionId = static_cast<uint32_t>(k % 4 + 1);
        granule.dataId = "granule-" + std::to_string(k);
        // Times are kept in milliseconds: k = 5 gives collection 2 and (kStart + 3600) * 1000.
        granule.start = (kStart + (k / 4) * kHour) * 1000;
        granule.stop = granule.start + kHour * 1000;
        IDFDescriptor resolution;
        resolution.uri = granule.dataId;
        resolution.width = 720;
        resolution.height = 360;
        granule.resolutions.push_back(resolution);
        index.index.addGranule(granule);
    }
}

// The granules of one day for two collections, as the time-window search asks.
void BM_GranuleSearch100k(benchmark::State& state)
{
    UserGenerated index;
    fill(index);
    // Seconds 400 days past kStart, well inside the 1042 days that fill() covers.
    const uint64_t current = kStart + 400 * 24 * kHour;
    // A one-day window ending at current, over collections 1 and 3; the flag of collection 3
    // follows the benchmark argument, registered below as 0 and 1.
    GranuleSearchQuery query{current, current - 24 * kHour, current, 0.f, {{1, false}, {3, state.range(0) != 0}}};
    size_t found = 0;
    for (auto _ : state) {
        std::vector<GranuleMetadata> granules;
        index.searchGranules(query, granules);
        found = granules.size();
        benchmark::DoNotOptimize(granules.data());
    }
    // The count from the last iteration only; every iteration runs the same query.
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_GranuleSearch100k)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PrevNext100k(benchmark::State& state)
{
    UserGenerated index;
    fill(index);
    // 1800 s puts the time halfway between two hourly starts rather than on one.
    const uint64_t current = kStart + 400 * 24 * kHour + 1800;
    for (auto _ : state) {
        uint64_t previous = 0, next = 0;
        benchmark::DoNotOptimize(index.searchPrevNext(current, {{1, 1}, {1, 2}}, previous, next, 1));
    }
}
BENCHMARK(BM_PrevNext100k)->Unit(benchmark::kMicrosecond);

// The demo datastream plug-in, loaded for real, producing one sea surface
// temperature field at its finest resolution (2048 x 1024 floats).
void BM_LoadDemoFieldFinest(benchmark::State& state)
{
    PathImpl paths;
    // pathHandler and the datastream manager are globals pointing at these locals, so both are
    // cleared before the function returns.
    pathHandler = &paths;
    PluginsLoaderImpl loader;
    PluginsManager manager;
    manager.setLoader(&loader);
    DatastreamHandle::manager = &manager;
    {
        SourcesControlModel model;
        // discover() takes the directory that holds the demo plug-in file.
        std::string dir = std::filesystem::path(VORLANEX_DEMO_PLUGINS).parent_path().string();
        if (!manager.discover(dir)) {
            state.SkipWithError("demo plug-ins not found");
        } else {
            model.initPlugins(manager, Settings());
            IDatastreamServiceConnector* datastream = nullptr;
            // The last datastream that can handle "embedded" is kept; with none, datastream stays
            // null and loading is reported as failed.
            for (auto& handle : model.datastreams()) {
                if (handle.instance->canHandle("embedded"))
                    datastream = handle.instance;
            }
            for (auto _ : state) {
                FieldStorage storage;
                bool ok = datastream != nullptr &&
                          datastream->loadData({2, 100001}, "embedded/1/0/2048x1024", {"sst"}, DataModel::LatLon, storage);
                if (!ok)
                    state.SkipWithError("loading failed");
                benchmark::DoNotOptimize(storage.begin()->second.image.data());
            }
            // Each load yields 2048 x 1024 floats of 4 bytes.
            state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2048 * 1024 * 4);
        }
    }
    DatastreamHandle::manager = nullptr;
    pathHandler = nullptr;
}
BENCHMARK(BM_LoadDemoFieldFinest)->Unit(benchmark::kMillisecond);

} // namespace
