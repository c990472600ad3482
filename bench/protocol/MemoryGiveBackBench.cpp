// What the give-back's unmapping of a large message costs the threads that
// map memory meanwhile: the sockets monitor maps and grows the messages
// coming in, and unmapping holds the process's memory map.

#include "protocol/MemoryGiveBack.h"
#include "protocol/MessageBuffer.h"

#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstring>

using namespace Vorlanex;

namespace {

using Clock = std::chrono::steady_clock;

// The give-back unmaps a 1 GiB mapping, every page of it touched, while this
// thread starts messages of 64 KiB and grows them to 256 KiB, as the monitor
// does; reports the longest of those and how long the unmapping took.
void BM_MessagesStartedWhileAGibIsUnmapped(benchmark::State& state)
{
    constexpr uint64_t length = 1ull << 30;
    double longest = 0;
    double unmapping = 0;
    for (auto _ : state) {
        // It keeps nothing: the mapping is unmapped.
        MemoryGiveBack giveBack({}, GiveBackSchedule::threshold, 0);
        void* large = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (large == MAP_FAILED) {
            state.SkipWithError("no memory for the large mapping");
            return;
        }
        std::memset(large, 1, length);
        const auto released = Clock::now();
        giveBack.release({large, length});
        while (giveBack.unmapped() == 0) {
            const auto started = Clock::now();
            MessageBuffer message(1u << 20, 64u << 10, nullptr);
            message.grow(256u << 10);
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        }
        unmapping = std::max(unmapping, std::chrono::duration<double, std::milli>(Clock::now() - released).count());
    }
    state.counters["longest_start_ms"] = longest;
    state.counters["unmapping_ms"] = unmapping;
}
BENCHMARK(BM_MessagesStartedWhileAGibIsUnmapped)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
