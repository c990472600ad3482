// Frames while a long command is carried out: a client searches the demo
// swaths over their two years (a reply of about 60 MB), or pushes a 512 MiB
// granule, while the frame loop goes on and another client asks the datetime
// again and again. Reports the longest gap between two frames and the
// longest round trip of the other client during the command.

#include "LargeGranulePush.h"

#include "protocol/ControlClient.h"
#include "protocol/ControlServerStack.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

constexpr uint64_t kDemoStart = 1735689600; // 2025-01-01, where the demo data start

std::vector<uint8_t> swathSearch()
{
    flatbuffers::FlatBufferBuilder builder(1024);
    std::vector<API::CollectionId> collections{{2, 4}}; // the demo swaths, source "embedded"
    auto payload = API::CreateSearchGranulesDirect(builder, kDemoStart + 150 * 86400, kDemoStart,
                                                   kDemoStart + 730 * 86400, 0.f, &collections)
                       .Union();
    return FramingTest::command(builder, API::OpCode::SearchGranules, payload, API::Payload::SearchGranules);
}

// Runs the frame loop on this thread (each frame drains the main-thread queue
// within the frame budget, as the viewer does) until the request sent on
// client has its reply, while another client keeps asking the datetime.
void measure(benchmark::State& state, ControlServerStack& server, const std::string& request, bool replied)
{
    ControlClient client;
    ControlClient other;
    if (!client.connect(server.port()) || !other.connect(server.port())) {
        state.SkipWithError("could not connect");
        return;
    }
    const std::string sync = ControlClient::framed(FramingTest::command(API::OpCode::GetCurrentDatetime));
    // The worst of all iterations.
    double worstGap = 0;
    double worstWait = 0;
    double longest = 0;
    for (auto _ : state) {
        server.holdFrames(true);
        std::atomic<bool> done{false};
        std::atomic<int> failed{0};
        size_t replyBytes = 0;
        std::thread asking([&] {
            std::string reply;
            // A command without reply is followed by one that has one.
            if (!client.sendRaw(request) || (!replied && !client.sendRaw(sync)) || !client.readReply(reply))
                failed = 1;
            replyBytes = reply.size();
            done = true;
        });
        std::vector<double> waits;
        std::atomic<bool> pinged{false};
        std::thread pinging([&] {
            std::string reply;
            struct Flag {
                std::atomic<bool>& flag;
                ~Flag() { flag = true; }
            } finished{pinged};
            while (!done) {
                const auto sent = Clock::now();
                if (!other.sendRaw(sync) || !other.readReply(reply)) {
                    failed = 2;
                    return;
                }
                waits.push_back(ms(Clock::now() - sent));
            }
        });
        const auto started = Clock::now();
        auto last = started;
        uint64_t frames = 0;
        double total = 0;
        // Until the other client's last request is answered too.
        while (!done || !pinged) {
            server.engine.mainThreadQueue.waitForWork(std::chrono::milliseconds(5));
            server.frame(MainThreadQueue::frameBudget);
            if (done && total == 0)
                total = ms(Clock::now() - started);
            if (total != 0)
                continue;
            const auto now = Clock::now();
            worstGap = std::max(worstGap, ms(now - last));
            last = now;
            ++frames;
        }
        asking.join();
        pinging.join();
        server.holdFrames(false);
        if (failed) {
            state.SkipWithError(failed == 1 ? "the command had no reply" : "the other client had no reply");
            return;
        }
        longest = std::max(longest, total);
        if (!waits.empty())
            worstWait = std::max(worstWait, *std::max_element(waits.begin(), waits.end()));
        state.counters["command_ms"] = longest;
        state.counters["frames"] = static_cast<double>(frames);
        state.counters["worst_frame_gap_ms"] = worstGap;
        state.counters["other_client_max_ms"] = worstWait;
        state.counters["other_client_round_trips"] = static_cast<double>(waits.size());
        if (replied)
            state.counters["reply_MB"] = static_cast<double>(replyBytes) / 1.0e6;
    }
}

void BM_FramesDuringSwathSearch(benchmark::State& state)
{
    ControlServerStack server;
    const std::filesystem::path plugins = std::filesystem::path(VORLANEX_DEMO_PLUGINS).parent_path();
    server.engine.settings.plugins = plugins.string();
    server.engine.settings.colormaps = (plugins.parent_path() / "colormaps").string();
    std::string error;
    if (!server.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    uint32_t id = 0;
    server.holdFrames(true);
    const bool added = server.engine.sourcesControl.model.addSource("embedded", id);
    server.holdFrames(false);
    if (!added) {
        state.SkipWithError("the demo source could not be added");
        return;
    }
    measure(state, server, ControlClient::framed(swathSearch()), true);
}
BENCHMARK(BM_FramesDuringSwathSearch)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FramesDuringLargePush(benchmark::State& state)
{
    ControlServerStack server;
    std::string error;
    if (!server.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string push = BenchSupport::largeGranulePush();
    measure(state, server, push, false);
}
BENCHMARK(BM_FramesDuringLargePush)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
