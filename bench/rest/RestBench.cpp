// The assembled viewer as main builds it on the demo workspace, its frame
// loop drawing every frame and resting between frames as main runs it: the
// processor time of a second with nothing happening, the round trip of a
// control request, and a click on the catalogue's row to the first frame
// that shows the data.

#include "BenchViewer.h"
#include "protocol/ControlClient.h"

#include "runtime/FrameRequests.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Vorlanex;
using namespace Vorlanex::BenchSupport;

namespace {

// As main rests.
constexpr std::chrono::milliseconds kLongestRest{250};
using Clock = std::chrono::steady_clock;

double processSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

BenchViewer* viewer = nullptr;

// Argument 0: a frame at every turn, as before; 1: resting as main does.
void setResting(benchmark::State& state)
{
    const bool resting = state.range(0) != 0;
    viewer->window.restWhenIdle(resting ? kLongestRest : std::chrono::milliseconds{0});
    state.SetLabel(resting ? "resting" : "every frame");
    // What came before is drawn and done with.
    const auto until = Clock::now() + std::chrono::milliseconds(500);
    viewer->turnUntil([&] { return Clock::now() > until; });
}

// A second of the loop with nothing happening: the processor time of the
// whole process (every thread) against the second.
void BM_IdleSecond(benchmark::State& state)
{
    setResting(state);
    double cpu = 0.0;
    double wall = 0.0;
    uint64_t frames = 0;
    for (auto _ : state) {
        const double cpuStart = processSeconds();
        const uint64_t framesStart = viewer->window.framesDrawn();
        const auto start = Clock::now();
        viewer->turnUntil([&] { return Clock::now() - start >= std::chrono::seconds(1); });
        wall += std::chrono::duration<double>(Clock::now() - start).count();
        cpu += processSeconds() - cpuStart;
        frames += viewer->window.framesDrawn() - framesStart;
    }
    state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
    state.counters["frames_per_s"] = wall > 0 ? static_cast<double>(frames) / wall : 0.0;
}

// GetCurrentDatetime round trips from a client thread on loopback while the
// main thread turns the loop, which runs each request between frames.
void BM_ControlRoundTrip(benchmark::State& state)
{
    setResting(state);
    constexpr int trips = 50;
    TestSupport::ControlClient client;
    if (!client.connect(viewer->port)) {
        state.SkipWithError("could not connect");
        return;
    }
    const std::string request =
        TestSupport::ControlClient::framed(FramingTest::command(API::OpCode::GetCurrentDatetime));
    double seconds = 0.0;
    for (auto _ : state) {
        std::atomic<int> done{0};
        std::atomic<bool> failed{false};
        double elapsed = 0.0;
        std::thread other([&] {
            std::string reply;
            const auto start = Clock::now();
            for (int i = 0; i < trips && !failed; ++i) {
                if (!client.sendRaw(request) || !client.readReply(reply))
                    failed = true;
                ++done;
            }
            elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        });
        viewer->turnUntil([&] { return done == trips; });
        other.join();
        if (failed) {
            state.SkipWithError("no reply");
            return;
        }
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    state.counters["ms_per_round_trip"] = 1e3 * seconds / static_cast<double>(state.iterations() * trips);
}

// A click on the catalogue's row with the timeline on a day not loaded yet,
// to the end of the first frame that shows the data: the click's way through
// the server, the load on the data worker, the hand-over and the frame.
void BM_TickToFirstFrame(benchmark::State& state)
{
    setResting(state);
    Engine& engine = viewer->application.engine;
    static uint64_t t = kMarch7Noon;
    for (auto _ : state) {
        state.PauseTiming();
        if (engine.collectionsControl.model.entries.at(kSst).selected)
            engine.collectionsControl.model.setSelected(kSst, false, false);
        FrameRequests::instance().request();
        viewer->turnUntil([] { return !viewer->shows(); });
        t = viewer->nextDayWithData(t);
        engine.timeline.model.setDatetime(t, false);
        FrameRequests::instance().request();
        viewer->turn();
        viewer->turn();
        state.ResumeTiming();

        viewer->click(viewer->tickBox());
        // The turn that hands the data over draws them.
        const bool shown = viewer->turnUntil([] { return viewer->shows(); });
        glFinish();

        if (!shown) {
            state.SkipWithError("the ticked variable never reached the globe");
            return;
        }
    }
}

BENCHMARK(BM_IdleSecond)
    ->ArgName("resting")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ControlRoundTrip)
    ->ArgName("resting")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_TickToFirstFrame)
    ->ArgName("resting")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (!BenchViewer::initProcess())
        return 1;
    auto owned = std::make_unique<BenchViewer>();
    viewer = owned.get();
    if (!viewer->open("vorlanex-rest-bench.sqlite") || !viewer->listen()) {
        std::fprintf(stderr, "No OpenGL 3.3 core context, no demo workspace or no loopback port\n");
        return 1;
    }
    viewer->turnUntilVisible();
    viewer->application.engine.timeline.model.setDatetime(kMarch7Noon, false);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    owned.reset();
    return 0;
}
