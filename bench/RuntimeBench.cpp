/*
 * Times two runtime pieces under thread contention: a DisplayQueue filled by one producer thread
 * and drained by the benchmark thread, and a ThreadsPool running jobs through a FIFOScheduler.
 * Each iteration builds a fresh queue or pool, so their construction and teardown are inside the
 * timing. Both report items per second from fixed counts of 10000 and 5000 jobs.
 */
#include "runtime/DisplayQueue.h"
#include "runtime/FIFOScheduler.h"
#include "runtime/GUIDImpl.h"
#include "runtime/ThreadsPool.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

using namespace Vorlanex;

namespace {

// Producer pushing SetData jobs for a few renderables while the consumer empties
// the queue, as the frame loop does between frames.
void BM_DisplayQueueProducerConsumer(benchmark::State& state)
{
    const int renderables = static_cast<int>(state.range(0));
    for (auto _ : state) {
        DisplayQueue queue;
        std::atomic<bool> done{false};
        std::thread producer([&] {
            DisplayJob job;
            job.kind = DisplayJobKind::SetData;
            for (int i = 0; i < 10000; ++i) {
                // i % renderables spreads the jobs over Arg distinct ids; with Arg 1 every job has
                // the same id.
                job.renderableId = RenderableId(true, 2, 1, 2, static_cast<uint64_t>(i % renderables), 0);
                queue.addJob(job);
            }
            // Set only after the last push, so once the consumer sees it the queue holds all the
            // remaining jobs.
            done = true;
        });
        DisplayJob out;
        int64_t popped = 0;
        // Keeps draining until the producer is done and the queue is empty, so every job is popped
        // before join.
        while (!done || !queue.empty()) {
            while (queue.tryPop(out))
                ++popped;
        }
        producer.join();
        benchmark::DoNotOptimize(popped);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_DisplayQueueProducerConsumer)->Arg(1)->Arg(16)->Arg(256)->UseRealTime();

// Jobs added to a pool of internal workers, from submission to the last one done.
void BM_ThreadsPoolThroughput(benchmark::State& state)
{
    GUIDImpl guids;
    // The global GUID generator points at this local and is cleared at the end.
    guidGenerator = &guids;
    const auto workers = static_cast<uint16_t>(state.range(0));
    constexpr int kJobs = 5000;
    for (auto _ : state) {
        FIFOScheduler scheduler;
        std::atomic<int> ran{0};
        {
            ThreadsPool pool;
            pool.init(workers, &scheduler);
            std::string id;
            for (int i = 0; i < kJobs; ++i) {
                // The lambda ignores its argument and only counts the runs.
                Job job("parseControlCommand", [&ran](const std::string&) { ran.fetch_add(1); });
                pool.addJob(job, id);
            }
            // The timing runs through stop() and the pool's destruction at the end of this block.
            pool.stop();
        }
        benchmark::DoNotOptimize(ran.load());
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
    guidGenerator = nullptr;
}
BENCHMARK(BM_ThreadsPoolThroughput)->Arg(1)->Arg(2)->Arg(5)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
