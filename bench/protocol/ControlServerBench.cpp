// The control server's throughput through the whole in-process stack:
// loopback socket, sockets monitor, framing, internal workers, the hand-off
// to the thread standing for the frame loop, and the reply.

#include "protocol/ControlClient.h"
#include "protocol/ControlServerStack.h"

#include "runtime/GUIDImpl.h"
#include "runtime/PathImpl.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

std::unique_ptr<ControlServerStack> server;

bool roundTrip(ControlClient& client, const std::string& framed, std::string& reply)
{
    return client.sendRaw(framed) && client.readReply(reply);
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
    const std::string sync = ControlClient::framed(FramingTest::command(API::OpCode::GetCurrentDatetime));
    std::string reply;
    for (auto _ : state) {
        if (!client.sendRaw(push) || !roundTrip(client, sync, reply)) {
            state.SkipWithError("no reply after the push");
            break;
        }
    }
    state.counters["field_MB/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * values.size() * sizeof(float)) / 1.0e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AddGranule2048x1024)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    setenv("TZ", "UTC", 1);
    pathHandler = new PathImpl();
    guidGenerator = new GUIDImpl();
    server = std::make_unique<ControlServerStack>();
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
