// What the program holds in memory over time: one large granule pushed again
// and again to the same URI, control clients that never read their replies,
// and a demo variable browsed day after day with and without the data store's
// budget. Figures are resident memory (RSS).

#include "LargeGranulePush.h"
#include "TickingCatalogue.h"

#include "app/EngineCallbacks.h"
#include "runtime/ProcessSettings.h"
#include "engine/DummyMetadataStore.h"
#include "engine/Engine.h"
#include "engine/FakeRenderingViews.h"
#include "engine/FakeTimelineView.h"
#include "engine/InMemoryDataStore.h"
#include "engine/PluginsLoaderImpl.h"
#include "protocol/ControlClient.h"
#include "protocol/ControlServerStack.h"
#include "protocol/MemoryGiveBack.h"
#include "runtime/BlockPool.h"
#include "runtime/DataLoadingJob.h"
#include "runtime/DataScheduler.h"
#include "runtime/GUIDImpl.h"
#include "runtime/PathImpl.h"
#include "runtime/ThreadsPool.h"
#include "support/EngineServices.h"

#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

double residentMB()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    size_t resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1.0e6;
}

// One 512 MiB float field pushed four times to one URI, as a client that
// sends an updated granule again does: resident memory at the reply, and a
// second later, once what the push left has gone back (the request's pages
// go on the give-back's thread, after the reply).
void BM_PushOneGranuleFourTimes(benchmark::State& state)
{
    ControlServerStack server;
    std::string error;
    if (!server.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ControlClient client;
    if (!client.connect(server.port())) {
        state.SkipWithError("could not connect");
        return;
    }
    const std::string push = BenchSupport::largeGranulePush();
    const std::string sync = ControlClient::framed(FramingTest::command(API::OpCode::GetCurrentDatetime));
    for (auto _ : state) {
        const double before = residentMB();
        for (int time = 1; time <= 4; ++time) {
            std::string reply;
            if (!client.sendRaw(push) || !client.sendRaw(sync) || !client.readReply(reply)) {
                state.SkipWithError("no reply after the push");
                return;
            }
            state.counters["rss_after_push" + std::to_string(time) + "_MB"] = residentMB() - before;
            std::this_thread::sleep_for(std::chrono::seconds(1));
            state.counters["rss_1s_after_push" + std::to_string(time) + "_MB"] = residentMB() - before;
        }
        state.counters["store_MB"] = static_cast<double>(server.services.store.heldBytes()) / 1.0e6;
    }
}
BENCHMARK(BM_PushOneGranuleFourTimes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Clients that send GetCurrentDatetime without pause and never read a reply,
// until the server holds them all (the requests held stop growing for a
// second); then they go, and a new client asks the datetime every quarter of
// a second for 30 s while the stand-in frame loop allocates as a frame does:
// the client's longest round trip and the frame loop's longest stop tell
// whether either waited while what the flooders held was freed and given
// back. All is given back once every flooder's connection has closed, what
// they held is freed and unmapped, and a trim begun after the last closure
// has ended (-1: not within a minute). Resident memory then, 10 and 30 s
// after they went, and two minutes after. Args: how many flood, and how many
// busy loops load the machine meanwhile (until the two minutes).
void BM_FloodersThatNeverRead(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const auto count = static_cast<size_t>(state.range(0));
    const auto busy = static_cast<size_t>(state.range(1));
    std::string burst;
    const std::vector<uint8_t> request = FramingTest::framed(FramingTest::command(API::OpCode::GetCurrentDatetime));
    for (int k = 0; k < 1024; ++k)
        burst.append(request.begin(), request.end());
    const std::string sync = ControlClient::framed(FramingTest::command(API::OpCode::GetCurrentDatetime));
    const RequestBudget& budget = RequestBudget::shared();
    auto ms = [](Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); };
    for (auto _ : state) {
        ControlServerStack server;
        // A frame's own blocks, from a few kilobytes to a quarter megabyte.
        server.frameWork = [] {
            for (size_t size : {2u << 10, 16u << 10, 256u << 10}) {
                std::vector<uint8_t> block(size, 1);
                benchmark::DoNotOptimize(block.data());
            }
        };
        std::string error;
        if (!server.start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        std::atomic<bool> spinning{true};
        std::vector<std::thread> loops;
        // They stop whatever ends the iteration.
        struct Stop {
            std::atomic<bool>& spinning;
            std::vector<std::thread>& loops;
            ~Stop()
            {
                spinning = false;
                for (auto& loop : loops)
                    loop.join();
            }
        } stopLoops{spinning, loops};
        for (size_t k = 0; k < busy; ++k) {
            loops.emplace_back([&spinning] {
                uint64_t turns = 0;
                while (spinning.load(std::memory_order_relaxed))
                    benchmark::DoNotOptimize(++turns);
            });
        }
        const double before = residentMB();
        std::vector<ControlClient> flooders(count);
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        for (auto& flooder : flooders) {
            if (!flooder.connect(server.port())) {
                state.SkipWithError("could not connect");
                stop = true;
                break;
            }
            threads.emplace_back([fd = flooder.fd(), &burst, &stop] {
                size_t at = 0;
                pollfd room{fd, POLLOUT, 0};
                while (!stop) {
                    if (::poll(&room, 1, 50) <= 0)
                        continue;
                    const ssize_t sent = ::send(fd, burst.data() + at, burst.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
                    if (sent < 0 && errno != EAGAIN)
                        return;
                    if (sent > 0)
                        at = (at + static_cast<size_t>(sent)) % burst.size();
                }
            });
        }
        double peak = 0;
        uint64_t last = 0;
        for (int second = 0; second < 90 && !stop; ++second) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            peak = std::max(peak, residentMB() - before);
            if (second > 0 && budget.held() == last)
                break;
            last = budget.held();
        }
        state.counters["rss_MB"] = peak;
        state.counters["requests_held_MB"] = static_cast<double>(budget.held()) / 1.0e6;
        stop = true;
        for (auto& thread : threads)
            thread.join();
        for (auto& flooder : flooders)
            flooder.close();

        // Their requests and replies are dropped and their memory goes back.
        const MemoryGiveBack& giveBack = *server.giveBack;
        const auto gone = Clock::now();
        server.longestFrameGap();
        ControlClient late;
        std::string reply;
        if (!late.connect(server.port()) || !late.sendRaw(sync) || !late.readReply(reply)) {
            state.SkipWithError("the new client got no reply");
            break;
        }
        state.counters["newcomer_ms"] = ms(Clock::now() - gone);
        auto givenBack = [&] {
            return giveBack.served() >= count && budget.held() == 0 && giveBack.freed() == giveBack.dropped();
        };
        // A round trip every quarter of a second for 30 s, and until all is
        // given back within a minute.
        Clock::duration longest{};
        std::optional<Clock::time_point> done;
        std::optional<double> at10;
        std::optional<double> at30;
        for (auto next = Clock::now(); Clock::now() < gone + std::chrono::seconds(60);) {
            const auto sent = Clock::now();
            if (!late.sendRaw(sync) || !late.readReply(reply)) {
                state.SkipWithError("the new client lost its connection");
                break;
            }
            longest = std::max(longest, Clock::now() - sent);
            if (!done && givenBack()) {
                done = Clock::now();
                state.counters["rss_given_back_MB"] = residentMB() - before;
            }
            if (!at10 && Clock::now() >= gone + std::chrono::seconds(10))
                at10 = residentMB() - before;
            if (!at30 && Clock::now() >= gone + std::chrono::seconds(30))
                at30 = residentMB() - before;
            if (done && at30)
                break;
            next += std::chrono::milliseconds(250);
            std::this_thread::sleep_until(next);
        }
        state.counters["newcomer_longest_ms"] = ms(longest);
        state.counters["frame_longest_stop_ms"] = ms(server.longestFrameGap());
        state.counters["given_back_after_ms"] = done ? ms(*done - gone) : -1.0;
        state.counters["rss_10s_MB"] = at10.value_or(-1.0);
        state.counters["rss_30s_MB"] = at30.value_or(-1.0);
        std::this_thread::sleep_until(gone + std::chrono::seconds(120));
        state.counters["rss_120s_MB"] = residentMB() - before;
    }
}
BENCHMARK(BM_FloodersThatNeverRead)
    ->Args({1, 0})
    ->Args({3, 0})
    ->Args({19, 0})
    ->Args({19, 16})
    ->Args({19, 64})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Twelve clients each announce a message of 31 MiB, send 20 MiB of it and
// close, four rounds one after the other, while one client that pushed a
// whole 17 MiB message at the start stays connected throughout. Resident
// memory at each round's peak and a second and five seconds after it, and a
// new client's round trip right after each round's clients close.
void BM_HalfSentMessagesOfClosedConnections(benchmark::State& state)
{
    constexpr int clients = 12;
    constexpr int rounds = 4;
    const std::string header = [] {
        std::string bytes(8, '\0');
        uint64_t length = 31u << 20;
        for (int i = 7; i >= 0; --i, length >>= 8)
            bytes[static_cast<size_t>(i)] = static_cast<char>(length & 0xff);
        return bytes;
    }();
    const std::string part = header + std::string(20u << 20, '\0');
    const std::string sync = ControlClient::framed(FramingTest::command(API::OpCode::GetCurrentDatetime));
    const RequestBudget& budget = RequestBudget::shared();
    for (auto _ : state) {
        ControlServerStack server;
        std::string error;
        if (!server.start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const double before = residentMB();
        ControlClient staying;
        std::string reply;
        if (!staying.connect(server.port()) ||
            !staying.send(FramingTest::setCurrentDatetime(ControlServerStack::lower + 60, 17u << 20)) ||
            !staying.sendRaw(sync) || !staying.readReply(reply)) {
            state.SkipWithError("the staying client got no reply");
            return;
        }
        for (int round = 1; round <= rounds; ++round) {
            std::vector<ControlClient> leaving(clients);
            std::vector<std::thread> senders;
            for (auto& client : leaving) {
                if (!client.connect(server.port())) {
                    state.SkipWithError("could not connect");
                    break;
                }
                senders.emplace_back([&client, &part] { client.sendRaw(part); });
            }
            for (auto& sender : senders)
                sender.join();
            // Every message has its buffer at its announced size once 16 MiB came.
            for (int wait = 0; wait < 600 && budget.held() < clients * (31ull << 20); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const std::string name = "round" + std::to_string(round);
            state.counters[name + "_rss_peak_MB"] = residentMB() - before;
            for (auto& client : leaving)
                client.close();
            const auto gone = std::chrono::steady_clock::now();
            ControlClient late;
            if (!late.connect(server.port()) || !late.sendRaw(sync) || !late.readReply(reply)) {
                state.SkipWithError("the new client got no reply");
                return;
            }
            state.counters[name + "_newcomer_ms"] =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gone).count();
            std::this_thread::sleep_until(gone + std::chrono::seconds(1));
            state.counters[name + "_rss_1s_MB"] = residentMB() - before;
            std::this_thread::sleep_until(gone + std::chrono::seconds(5));
            state.counters[name + "_rss_5s_MB"] = residentMB() - before;
        }
        if (!staying.sendRaw(sync) || !staying.readReply(reply))
            state.SkipWithError("the staying client lost its connection");
    }
}
BENCHMARK(BM_HalfSentMessagesOfClosedConnections)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// One connection, ten batches: each leaves 32 replies of 1 MiB unread (the
// sockets take some, the rest waits), so that the connection's requests
// wait, then sends requests of one size
// (64 KiB, 32 KiB, ... 768 bytes) until the viewer stops reading them (its
// hold is full), then reads everything. What the connection maps must follow
// what it holds now, not the most it held of each size: resident memory at
// each batch's peak, once the batch is read, and after the ten while the
// connection stays, idle, and once it has gone.
void BM_OneConnectionThroughEverySize(benchmark::State& state)
{
    const std::string extraction = ControlClient::framed(FramingTest::command(API::OpCode::GetExtraction));
    const std::string sync = ControlClient::framed(FramingTest::command(API::OpCode::GetCurrentDatetime));
    const std::vector<size_t> sizes{64u << 10, 32u << 10, 16u << 10, 8u << 10, 4u << 10, 3u << 10,
                                    2u << 10,  1536u,     1u << 10,  768u};
    for (auto _ : state) {
        ControlServerStack server;
        std::string error;
        if (!server.start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        ExtractionBucket& bucket = server.engine.extractions[RenderableId(true, 1, 12, 1, 7, 3)];
        bucket.image.allocate(256, 1024, 1, 4, nullptr);
        bucket.image.dataType = Image::Float32;
        bucket.image.filled = true;
        const double before = residentMB();
        ControlClient client;
        if (!client.connect(server.port())) {
            state.SkipWithError("could not connect");
            return;
        }
        double peak = 0;
        for (const size_t size : sizes) {
            // Requests of size bytes at most, each in a block of that size.
            const size_t padding = size - (FramingTest::setCurrentDatetime(1, size).size() - size);
            constexpr size_t unread = 32;
            std::string requests;
            for (size_t k = 0; k < unread; ++k)
                requests += extraction;
            size_t messages = 0;
            // Sent until the viewer takes no more for a quarter of a second;
            // the rest of a message begun is sent as the replies are read.
            const std::string one = ControlClient::framed(FramingTest::setCurrentDatetime(ControlServerStack::lower, padding));
            size_t sent = 0;
            for (;;) {
                if (requests.size() > (256u << 20)) {
                    state.SkipWithError("the viewer never stopped reading");
                    return;
                }
                if (sent == requests.size()) {
                    requests += one;
                    ++messages;
                }
                pollfd room{client.fd(), POLLOUT, 0};
                if (::poll(&room, 1, 250) <= 0)
                    break;
                const ssize_t n = ::send(client.fd(), requests.data() + sent, requests.size() - sent,
                                         MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n < 0 && errno != EAGAIN) {
                    state.SkipWithError("the connection failed");
                    return;
                }
                sent += n > 0 ? static_cast<size_t>(n) : 0;
            }
            const double batchPeak = residentMB() - before;
            peak = std::max(peak, batchPeak);
            // Setting the datetime has no reply: the last reply answers a
            // request sent after all of them.
            const std::string rest = requests.substr(sent) + sync;
            std::future<bool> finishing = std::async(std::launch::async, [&client, &rest] {
                return client.sendRaw(rest);
            });
            std::string reply;
            for (size_t k = 0; k < unread + 1; ++k) {
                if (!client.readReply(reply)) {
                    state.SkipWithError("a reply did not come");
                    client.close();
                    finishing.wait();
                    return;
                }
            }
            if (!finishing.get()) {
                state.SkipWithError("the requests could not all be sent");
                return;
            }
            const std::string name = "b" + std::to_string(size);
            state.counters[name + "_requests"] = static_cast<double>(messages);
            state.counters[name + "_rss_peak_MB"] = batchPeak;
            state.counters[name + "_rss_read_MB"] = residentMB() - before;
        }
        state.counters["rss_peak_MB"] = peak;
        std::this_thread::sleep_for(std::chrono::seconds(3));
        state.counters["rss_idle_MB"] = residentMB() - before;
        client.close();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        state.counters["rss_gone_MB"] = residentMB() - before;
    }
}
BENCHMARK(BM_OneConnectionThroughEverySize)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

constexpr uint64_t kJanuary1Noon = 1735732800; // 2025, where the demo data start
const VariableId kSst{2, 1, 1};

// The engine on the demo plug-ins, wired as the application wires it, with a
// view that asks for the finest sea surface temperature (2048 x 1024 floats).
struct Browser {
    explicit Browser(size_t budget) : store(budget)
    {
        engine.settings.plugins = std::filesystem::path(VORLANEX_DEMO_PLUGINS).parent_path().string();
        engine.settings.colormaps = std::string(VORLANEX_DEMO_WORKSPACE) + "/colormaps";
        engine.settings.minGranuleScreenEstate = 0.05f;
        view.width = 800;
        view.height = 600;
        view.mpp = 30000.f;
        engine.init(&view, &metadata, &store, &loader, nullptr);
        callbacks.install(engine);
        engine.collectionsControl.init(&engine.metadataMediator, &catalogue);
        engine.renderingControl.init(&list, &engine.colormapManager);
        TimelineCfg timelineCfg;
        timelineCfg.minYear = 2000;
        timelineCfg.maxYear = 2100;
        engine.timeline.init(&timelineView, timelineCfg);
        pool.init(1, &scheduler);
        engine.dataPool = &pool;
        engine.sourcesControl.addSource("embedded");
    }
    ~Browser()
    {
        pool.stop();
        engine.shutdown();
    }

    // Lets the data worker finish what it was given, and drops what it handed
    // the main thread, as the scene drops what leaves the render set.
    void settle()
    {
        std::promise<void> done;
        DataLoadingJob marker("loadData", [&done](const std::string&) { done.set_value(); });
        std::string id;
        if (pool.addJob(marker, id))
            done.get_future().wait_for(std::chrono::seconds(60));
        engine.displayQueue.drain();
    }

    FakeMapView view;
    DummyMetadataStore metadata;
    InMemoryDataStore store;
    PluginsLoaderImpl loader;
    TickingCatalogue catalogue;
    FakeListView list;
    FakeTimelineView timelineView;
    Engine engine;
    EngineCallbacks callbacks;
    DataScheduler scheduler;
    ThreadsPool pool;
};

// 250 days browsed one after the other, then the variable unticked, then
// left idle until the road has given back the buffers it kept. Arg: the
// store's budget in MiB; 0 for none, -1 for the default.
void BM_Browse250Days(benchmark::State& state)
{
    const long argument = static_cast<long>(state.range(0));
    const size_t budget = argument < 0   ? InMemoryDataStore::defaultBudget()
                          : argument == 0 ? std::numeric_limits<size_t>::max()
                                          : static_cast<size_t>(argument) << 20;
    for (auto _ : state) {
        const double before = residentMB();
        double peak = 0;
        Browser browser(budget);
        browser.catalogue.click(kSst, true, false);
        for (uint64_t day = 0; day < 250; ++day) {
            browser.engine.timeline.model.setDatetime(kJanuary1Noon + day * 86400, false);
            browser.settle();
            peak = std::max(peak, residentMB() - before);
        }
        browser.catalogue.click(kSst, false, false);
        browser.settle();
        state.counters["rss_peak_MB"] = peak;
        state.counters["rss_unticked_MB"] = residentMB() - before;
        state.counters["store_unticked_MB"] = static_cast<double>(browser.store.heldBytes()) / 1.0e6;
        const std::shared_ptr<BlockPool>& blocks = browser.engine.gpuDataBuilder.blocks();
        state.counters["road_blocks_unticked_MB"] = static_cast<double>(blocks->counts().heldBytes) / 1.0e6;
        // Then nothing more is loaded, and the road gives its kept buffers back.
        const auto guard = std::chrono::steady_clock::now() + 2 * blocks->limits().idleAfter;
        while (blocks->counts().heldBlocks > 0 && std::chrono::steady_clock::now() < guard)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        state.counters["rss_idle_MB"] = residentMB() - before;
        state.counters["budget_MB"] =
            argument == 0 ? 0.0 : static_cast<double>(browser.store.budget()) / 1.0e6;
    }
}
BENCHMARK(BM_Browse250Days)->Arg(0)->Arg(-1)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    applyProcessSettings();
    pathHandler = new PathImpl();
    guidGenerator = new GUIDImpl();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
