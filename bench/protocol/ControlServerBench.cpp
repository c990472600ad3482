// The control server's throughput through the whole in-process stack:
// loopback socket, sockets monitor, framing, internal workers, the hand-off
// to the thread standing for the frame loop, and the reply; how long a
// client waits behind others that flood the server or never read; and what
// checking a request whose offsets alias one another costs.

#include "protocol/AliasedRequests.h"
#include "protocol/ControlClient.h"
#include "protocol/ControlServerStack.h"
#include "protocol/RequestVerifier.h"

#include "runtime/GUIDImpl.h"
#include "runtime/PathImpl.h"
#include "runtime/ProcessSettings.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

std::unique_ptr<ControlServerStack> server;
// While set, each frame of the stand-in frame loop keeps its thread busy for
// as long as a frame of the viewer drawing on this machine takes.
std::atomic<bool> drawing{false};
constexpr std::chrono::milliseconds drawnFrame{12};

bool roundTrip(ControlClient& client, const std::string& framed, std::string& reply)
{
    return client.sendRaw(framed) && client.readReply(reply);
}

// Sends push at each iteration, followed by a GetCurrentDatetime whose reply
// says the push was carried out.
void pushEachIteration(benchmark::State& state, ControlClient& client, const std::string& push)
{
    const std::string sync = ControlClient::framed(FramingTest::command(API::OpCode::GetCurrentDatetime));
    std::string reply;
    for (auto _ : state) {
        if (!client.sendRaw(push) || !roundTrip(client, sync, reply)) {
            state.SkipWithError("no reply after the push");
            break;
        }
    }
}

// Round trips of GetCurrentDatetime, one connection per benchmark thread.
void BM_GetCurrentDatetimeRoundTrip(benchmark::State& state)
{
    ControlClient client;
    if (!client.connect(server->port())) {
        state.SkipWithError("could not connect");
        return;
    }
    const std::string framed = ControlClient::framed(FramingTest::command(API::OpCode::GetCurrentDatetime));
    std::string reply;
    for (auto _ : state) {
        if (!roundTrip(client, framed, reply)) {
            state.SkipWithError("no reply");
            break;
        }
    }
    state.counters["round_trips/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GetCurrentDatetimeRoundTrip)->Threads(1)->Threads(8)->UseRealTime();

// AddGranule with a 2048 x 1024 float field; each push is followed by a
// GetCurrentDatetime, whose reply says the push was carried out.
void BM_AddGranule2048x1024(benchmark::State& state)
{
    ControlClient client;
    if (!client.connect(server->port())) {
        state.SkipWithError("could not connect");
        return;
    }
    constexpr uint32_t width = 2048;
    constexpr uint32_t height = 1024;
    std::vector<float> values(size_t{width} * height);
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = static_cast<float>(k % 4096) * 0.01f;
    const uint64_t start = (ControlServerStack::lower + 86400) * 1000;
    const std::string push = ControlClient::framed(
        addGranuleRequest(40, 1, "bench://granule/1", width, height, values, start, start + 86400 * 1000));
    pushEachIteration(state, client, push);
    state.counters["field_MB/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * values.size() * sizeof(float)) / 1.0e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AddGranule2048x1024)->Unit(benchmark::kMillisecond)->UseRealTime();

// A GetCurrentDatetime round trip of one client while another pipelines
// requests whose replies are about 12 MB (reading them as fast as it can) and
// four more have asked for such replies and never read them. Reports the
// frames of the stand-in frame loop that each round trip took.
void BM_RoundTripBehindFloodersAndNonReaders(benchmark::State& state)
{
    ExtractionBucket& bucket = server->engine.extractions[RenderableId(true, 1, 12, 1, 7, 3)];
    bucket.image.allocate(1712, 1712, 1, 4, nullptr); // 11.7 MB of values
    bucket.image.dataType = Image::Float32;
    bucket.image.filled = true;
    const std::string extraction = ControlClient::framed(FramingTest::command(API::OpCode::GetExtraction));

    std::vector<ControlClient> silent(4);
    for (auto& client : silent) {
        if (!client.connect(server->port())) {
            state.SkipWithError("could not connect");
            return;
        }
        for (int k = 0; k < 16; ++k)
            client.sendRaw(extraction);
    }
    std::atomic<bool> flooding{true};
    std::atomic<uint64_t> flooded{0};
    std::thread flooder([&] {
        ControlClient client;
        if (!client.connect(server->port()))
            return;
        std::string reply;
        // 64 in flight at a time.
        for (int k = 0; k < 64; ++k)
            client.sendRaw(extraction);
        while (flooding && client.readReply(reply)) {
            flooded += reply.size();
            client.sendRaw(extraction);
        }
    });

    ControlClient client;
    if (!client.connect(server->port())) {
        state.SkipWithError("could not connect");
        flooding = false;
        flooder.join();
        return;
    }
    const std::string framed = ControlClient::framed(FramingTest::command(API::OpCode::GetCurrentDatetime));
    std::string reply;
    std::vector<double> waits;
    const uint64_t firstFrame = server->frames;
    const auto started = std::chrono::steady_clock::now();
    const uint64_t floodedBefore = flooded;
    for (auto _ : state) {
        const auto sent = std::chrono::steady_clock::now();
        if (!roundTrip(client, framed, reply)) {
            state.SkipWithError("no reply");
            break;
        }
        waits.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.counters["frames/round_trip"] =
        static_cast<double>(server->frames - firstFrame) / static_cast<double>(state.iterations());
    state.counters["flooder_MB/s"] = static_cast<double>(flooded - floodedBefore) / 1.0e6 / seconds;
    if (!waits.empty()) {
        std::sort(waits.begin(), waits.end());
        state.counters["p99_ms"] = waits[waits.size() * 99 / 100];
        state.counters["max_ms"] = waits.back();
    }
    flooding = false;
    flooder.join();
}
BENCHMARK(BM_RoundTripBehindFloodersAndNonReaders)->Unit(benchmark::kMillisecond)->UseRealTime();

// How fast the server takes in a message past its connection's 32 MiB (the
// large place's road), pushed in one go over loopback, against the pace a
// holder of the place must keep while others wait for it: the client's own
// speed, not the server's, sets the pace. Meanwhile another client asks the
// datetime again and again: its longest round trip tells how long the
// message held up the other connections, as it came in, ran and was freed.
void BM_LargeMessageIntake(benchmark::State& state)
{
    ControlClient client;
    ControlClient other;
    if (!client.connect(server->port()) || !other.connect(server->port())) {
        state.SkipWithError("could not connect");
        return;
    }
    const uint64_t size = static_cast<uint64_t>(state.range(0)) << 20;
    // Within size, the request's own fields included.
    const std::string push =
        ControlClient::framed(FramingTest::setCurrentDatetime(ControlServerStack::lower + 3600, size - 4096));
    std::atomic<bool> pushing{true};
    std::atomic<bool> answered{true};
    std::vector<double> waits;
    std::thread asking([&] {
        const std::string sync = ControlClient::framed(FramingTest::command(API::OpCode::GetCurrentDatetime));
        std::string reply;
        while (pushing) {
            const auto sent = std::chrono::steady_clock::now();
            if (!roundTrip(other, sync, reply)) {
                answered = false;
                return;
            }
            waits.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
        }
    });
    pushEachIteration(state, client, push);
    pushing = false;
    asking.join();
    if (!answered)
        state.SkipWithError("the other client had no reply");
    state.SetLabel(size >= (1ull << 30) ? "1 GiB" : std::to_string(size >> 20) + " MiB");
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(state.iterations() * push.size()) / 1.0e6,
                                                benchmark::Counter::kIsRate);
    if (!waits.empty()) {
        std::sort(waits.begin(), waits.end());
        state.counters["other_median_ms"] = waits[waits.size() / 2];
        state.counters["other_max_ms"] = waits.back();
        state.counters["other_round_trips"] = static_cast<double>(waits.size());
    }
}
BENCHMARK(BM_LargeMessageIntake)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

// Bursts of messages of 1, 4 or 16 MiB, within a connection's 32 MiB, on
// four connections at once, 64 MiB each, as a client that uploads many
// mid-size granules sends them, while the frame loop draws (the requests run
// between frames, as in the viewer): how fast the server takes them in, and
// the processor time and the pages faulted in that a burst costs the process
// (the clients' sending and the frames included, the same for every build).
void BM_BurstIntake(benchmark::State& state)
{
    constexpr int connections = 4;
    constexpr uint64_t perConnection = 64ull << 20;
    const uint64_t size = static_cast<uint64_t>(state.range(0)) << 20;
    const std::string push =
        ControlClient::framed(FramingTest::setCurrentDatetime(ControlServerStack::lower + 3600, size - 4096));
    const std::string sync = ControlClient::framed(FramingTest::command(API::OpCode::GetCurrentDatetime));
    std::vector<ControlClient> clients(connections);
    for (auto& client : clients) {
        if (!client.connect(server->port())) {
            state.SkipWithError("could not connect");
            return;
        }
    }
    auto processor = [](const rusage& usage) {
        return std::chrono::duration<double, std::milli>(std::chrono::seconds(usage.ru_utime.tv_sec) +
                                                         std::chrono::microseconds(usage.ru_utime.tv_usec) +
                                                         std::chrono::seconds(usage.ru_stime.tv_sec) +
                                                         std::chrono::microseconds(usage.ru_stime.tv_usec))
            .count();
    };
    double processorMs = 0;
    double faults = 0;
    std::atomic<bool> answered{true};
    drawing = true;
    for (auto _ : state) {
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        std::vector<std::thread> senders;
        for (auto& client : clients) {
            senders.emplace_back([&client, &push, &sync, &answered, count = perConnection / size] {
                std::string reply;
                for (uint64_t k = 0; k < count; ++k) {
                    if (!client.sendRaw(push)) {
                        answered = false;
                        return;
                    }
                }
                if (!roundTrip(client, sync, reply))
                    answered = false;
            });
        }
        for (auto& sender : senders)
            sender.join();
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        processorMs += processor(after) - processor(before);
        faults += static_cast<double>(after.ru_minflt - before.ru_minflt);
        if (!answered) {
            state.SkipWithError("a burst went unanswered");
            break;
        }
    }
    drawing = false;
    const auto bursts = static_cast<double>(state.iterations());
    state.SetLabel(std::to_string(size >> 20) + " MiB messages");
    state.counters["MB/s"] = benchmark::Counter(bursts * connections * static_cast<double>(perConnection) / 1.0e6,
                                                benchmark::Counter::kIsRate);
    state.counters["cpu_ms/burst"] = processorMs / bursts;
    state.counters["faults/burst"] = faults / bursts;
}
BENCHMARK(BM_BurstIntake)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

// Checking the requests of the outside report that alias one table or string
// many times: refused once their budget is spent, before anything is copied.
void BM_CheckAliasedRequest(benchmark::State& state)
{
    const std::vector<uint8_t> message = state.range(0) == 0
                                             ? AliasedRequests::granuleResolutionsAliased(10000, 10000)
                                             : AliasedRequests::collectionVariablesAliased(10000, 100000);
    bool refused = true;
    for (auto _ : state)
        refused = refused && RequestVerifier::check(message.data(), message.size()) ==
                                 RequestVerifier::Result::overBudget;
    if (!refused)
        state.SkipWithError("the request was not refused");
    state.SetLabel(std::string(state.range(0) == 0 ? "AddGranule " : "AddCollection ") +
                   std::to_string(message.size() / 1000) + " KB");
}
BENCHMARK(BM_CheckAliasedRequest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    applyProcessSettings();
    pathHandler = new PathImpl();
    guidGenerator = new GUIDImpl();
    server = std::make_unique<ControlServerStack>();
    server->frameWork = [] {
        if (!drawing)
            return;
        const auto end = std::chrono::steady_clock::now() + drawnFrame;
        while (std::chrono::steady_clock::now() < end) {
        }
    };
    std::string error;
    if (!server->start(error)) {
        std::fprintf(stderr, "The control server did not start: %s\n", error.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server->stop();
    server.reset();
    delete guidGenerator;
    guidGenerator = nullptr;
    delete pathHandler;
    pathHandler = nullptr;
    return 0;
}
