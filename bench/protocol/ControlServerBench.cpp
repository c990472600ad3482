// The control server's throughput through the whole in-process stack:
// loopback socket, sockets monitor, framing, internal workers, the hand-off
// to the thread standing for the frame loop, and the reply; how long a
// client waits behind others that flood the server or never read; what
// checking a request whose offsets alias one another costs; and how an honest
// client fares while others keep every place taken and churn them.

#include "data/TimelineCfg.h"
#include "engine/FakeTimelineView.h"
#include "protocol/AliasedRequests.h"
#include "protocol/ControlClient.h"
#include "protocol/ControlServerStack.h"
#include "protocol/RequestVerifier.h"

#include "runtime/GUIDImpl.h"
#include "runtime/PathImpl.h"
#include "runtime/ProcessSettings.h"

#include <benchmark/benchmark.h>

#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <stop_token>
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

// Places churned by attackers while an honest client asks small questions.

using Clock = std::chrono::steady_clock;

// The requests of the churn, framed once for every thread.
struct ChurnRequests {
    // GetCurrentDatetime, ListSources and GetTimespan: each has a reply.
    std::array<std::string, 3> small;
    // No reply for either, and the connection stays.
    std::string malformed;
    std::string overBudget;
};

enum class Wait { reply, ended, late };

// Reads the next reply whole: ended when the viewer closed the connection
// first (end of stream or reset), late when the deadline passed or a stop was
// asked for.
Wait awaitReply(int fd, Clock::time_point deadline, const std::stop_token& stop)
{
    std::string bytes;
    size_t wanted = 8;
    char chunk[4096];
    while (bytes.size() < wanted) {
        if (stop.stop_requested() || Clock::now() >= deadline)
            return Wait::late;
        pollfd watched{fd, POLLIN, 0};
        if (::poll(&watched, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(fd, chunk, std::min(sizeof chunk, wanted - bytes.size()), 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return Wait::ended;
        if (n < 0)
            continue;
        bytes.append(chunk, static_cast<size_t>(n));
        if (wanted == 8 && bytes.size() == 8) {
            uint64_t size = 0;
            for (int k = 7; k >= 0; --k)
                size = (size << 8) | static_cast<uint8_t>(bytes[static_cast<size_t>(k)]);
            wanted += size;
        }
    }
    return Wait::reply;
}

// Waits for count replies: the first wait that is not one.
Wait awaitReplies(int fd, int count, Clock::time_point deadline, const std::stop_token& stop)
{
    for (int k = 0; k < count; ++k) {
        if (Wait wait = awaitReply(fd, deadline, stop); wait != Wait::reply)
            return wait;
    }
    return Wait::reply;
}

// Drops the connection with a reset, as a client that goes abruptly does.
void reset(ControlClient& client)
{
    const linger abrupt{1, 0};
    ::setsockopt(client.fd(), SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
    client.close();
}

int between(std::mt19937& random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

struct ChurnTally {
    std::atomic<uint64_t> halfClosers{0};
    std::atomic<uint64_t> halfClosersLost{0};
    std::atomic<uint64_t> refused{0};
};

struct HonestTally {
    uint64_t roundTrips = 0;
    uint64_t lost = 0;
    uint64_t refused = 0;
    Clock::duration longest{};
};

constexpr auto churnWait = std::chrono::seconds(30);

// Round trips of 1 to 4 small requests, each sent 20 to 110 ms after the last
// reply; a lost connection is made again. client has had a reply.
void honestClient(const std::stop_token& stop, ControlClient client, uint16_t port, const ChurnRequests& requests,
                  HonestTally& tally)
{
    std::mt19937 random(1);
    bool answered = true; // the connection has had a reply
    while (!stop.stop_requested()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(between(random, 20, 110)));
        if (client.fd() < 0) {
            if (!client.connect(port))
                continue;
            answered = false;
        }
        const int count = between(random, 1, 4);
        std::string batch;
        for (int k = 0; k < count; ++k)
            batch += requests.small[static_cast<size_t>(between(random, 0, 2))];
        const auto sent = Clock::now();
        Wait wait = client.sendRaw(batch) ? Wait::reply : Wait::ended;
        for (int k = 0; k < count && wait == Wait::reply; ++k) {
            wait = awaitReply(client.fd(), sent + churnWait, stop);
            answered = answered || wait == Wait::reply;
        }
        if (wait == Wait::late && stop.stop_requested())
            break;
        if (wait != Wait::ended)
            tally.longest = std::max(tally.longest, Clock::now() - sent);
        if (wait == Wait::reply) {
            ++tally.roundTrips;
            continue;
        }
        // Lost with its requests unanswered, or turned away as a newcomer.
        ++(answered ? tally.lost : tally.refused);
        client.close();
    }
}

// Connection after connection, each opened while the last still holds its
// place: a round trip, then a burst of valid, malformed and over-budget
// requests, then a reset, a close or a half-close once its successor came.
void attacker(const std::stop_token& stop, uint16_t port, const ChurnRequests& requests, unsigned seed,
              ChurnTally& tally)
{
    enum class Ending { reset, close, halfClose };
    std::mt19937 random(seed);
    ControlClient current;
    Ending ending = Ending::close;
    int due = 0; // replies of the burst
    while (!stop.stop_requested()) {
        ControlClient next;
        if (!next.connect(port)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(between(random, 10, 50)));
            continue;
        }
        if (current.fd() >= 0) {
            const auto deadline = Clock::now() + churnWait;
            switch (ending) {
            case Ending::reset:
                awaitReplies(current.fd(), between(random, 0, due), deadline, stop);
                reset(current);
                break;
            case Ending::close:
                awaitReplies(current.fd(), due, deadline, stop);
                std::this_thread::sleep_for(std::chrono::milliseconds(between(random, 0, 200)));
                current.close();
                break;
            case Ending::halfClose:
                // It has had a reply, so it held a place: every reply is due.
                if (current.shutdownSending()) {
                    const Wait wait = awaitReplies(current.fd(), due, deadline, stop);
                    if (wait == Wait::late && stop.stop_requested())
                        break;
                    ++tally.halfClosers;
                    if (wait != Wait::reply)
                        ++tally.halfClosersLost;
                }
                current.close();
                break;
            }
        }
        current = std::move(next);
        const std::string& first = requests.small[static_cast<size_t>(between(random, 0, 2))];
        const Wait wait = current.sendRaw(first) ? awaitReply(current.fd(), Clock::now() + churnWait, stop)
                                                 : Wait::ended;
        if (wait != Wait::reply) {
            if (wait == Wait::ended)
                ++tally.refused;
            current.close();
            std::this_thread::sleep_for(std::chrono::milliseconds(between(random, 10, 50)));
            continue;
        }
        std::vector<const std::string*> burst;
        due = between(random, 1, 6);
        for (int k = 0; k < due; ++k)
            burst.push_back(&requests.small[static_cast<size_t>(between(random, 0, 2))]);
        for (int k = between(random, 0, 2); k > 0; --k)
            burst.push_back(&requests.malformed);
        if (between(random, 0, 1) == 1)
            burst.push_back(&requests.overBudget);
        std::shuffle(burst.begin(), burst.end(), random);
        std::string bytes;
        for (const std::string* request : burst)
            bytes += *request;
        if (!current.sendRaw(bytes))
            current.close();
        ending = static_cast<Ending>(between(random, 0, 2));
    }
}

// Where a thread runs: its cores and its niceness. The threads it starts
// from then on inherit both.
struct Placement {
    cpu_set_t cores;
    int niceness = 0;

    static Placement ofThisThread()
    {
        Placement placement;
        CPU_ZERO(&placement.cores);
        ::sched_getaffinity(0, sizeof placement.cores, &placement.cores);
        placement.niceness = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
        return placement;
    }
    bool applyToThisThread() const
    {
        return ::sched_setaffinity(0, sizeof cores, &cores) == 0 &&
               ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), niceness) == 0;
    }
};

// An honest client's round trips while attackers churn every place. With
// pinned, the server's threads run on one core at nice 10 beside two busy
// loops on that core, and the clients on the other cores.
void BM_HonestClientWhilePlacesChurn(benchmark::State& state)
{
    constexpr int attackers = 18;
    constexpr auto duration = std::chrono::seconds(25);
    const bool pinned = state.range(0) != 0;

    ChurnRequests requests;
    requests.small = {ControlClient::framed(FramingTest::command(API::OpCode::GetCurrentDatetime)),
                      ControlClient::framed(FramingTest::command(API::OpCode::ListSources)),
                      ControlClient::framed(FramingTest::command(API::OpCode::GetTimespan))};
    requests.malformed = ControlClient::framed(std::vector<uint8_t>(64, 0xAB));
    // 20 KB that read as 16 MB.
    const std::vector<uint8_t> overBudget = AliasedRequests::granuleResolutionsAliased(1000, 1000);
    requests.overBudget = ControlClient::framed(overBudget);
    if (RequestVerifier::check(overBudget.data(), overBudget.size()) != RequestVerifier::Result::overBudget) {
        state.SkipWithError("the over-budget request is not refused as such");
        return;
    }

    const Placement before = Placement::ofThisThread();
    Placement server = before;
    Placement clients = before;
    if (pinned) {
        int core = CPU_SETSIZE - 1;
        while (core > 0 && !CPU_ISSET(core, &before.cores))
            --core;
        CPU_ZERO(&server.cores);
        CPU_SET(core, &server.cores);
        server.niceness = 10;
        CPU_CLR(core, &clients.cores);
        if (CPU_COUNT(&clients.cores) == 0) {
            state.SkipWithError("one core only");
            return;
        }
    }
    // The row's own server, so that its threads are placed as they start,
    // with time frames as the demo configuration's, so that GetTimespan has
    // its reply.
    FakeTimelineView timelineView;
    TimelineCfg timeline;
    timeline.minYear = 2020;
    timeline.maxYear = 2030;
    timeline.timeframes = {{"1D", "", 86400, 0}, {"1W", "", 604800, 0}};
    std::unique_ptr<ControlServerStack> churned;
    std::string error;
    bool started = false;
    if (server.applyToThisThread()) {
        churned = std::make_unique<ControlServerStack>();
        churned->engine.timeline.init(&timelineView, timeline);
        started = churned->start(error);
    }
    if (!clients.applyToThisThread() || !started) {
        before.applyToThisThread();
        state.SkipWithError("the server could not be started where it should run");
        return;
    }
    ControlClient honest;
    std::string reply;
    if (!honest.connect(churned->port()) || !roundTrip(honest, requests.small[0], reply)) {
        before.applyToThisThread();
        state.SkipWithError("the server did not answer");
        return;
    }

    ChurnTally tally;
    HonestTally honestTally;
    for (auto _ : state) {
        // Asked to stop and joined as the scope ends, however it ends.
        std::vector<std::jthread> threads;
        if (pinned) {
            for (int k = 0; k < 2; ++k) {
                threads.emplace_back([placement = Placement{server.cores, 0}](const std::stop_token& stop) {
                    if (!placement.applyToThisThread())
                        return;
                    while (!stop.stop_requested()) {
                    }
                });
            }
        }
        const uint16_t port = churned->port();
        threads.emplace_back([&, port](const std::stop_token& stop) {
            honestClient(stop, std::move(honest), port, requests, honestTally);
        });
        for (unsigned k = 0; k < attackers; ++k) {
            threads.emplace_back([&, port, k](const std::stop_token& stop) {
                attacker(stop, port, requests, 100 + k, tally);
            });
        }
        std::this_thread::sleep_for(duration);
        for (auto& thread : threads)
            thread.request_stop();
    }
    churned->stop();
    before.applyToThisThread();

    state.SetLabel(pinned ? "server on one core at nice 10 beside two busy loops" : "cores as they are");
    state.counters["honest_max_ms"] = std::chrono::duration<double, std::milli>(honestTally.longest).count();
    state.counters["honest_lost"] = static_cast<double>(honestTally.lost);
    state.counters["honest_refused"] = static_cast<double>(honestTally.refused);
    state.counters["round_trips"] = static_cast<double>(honestTally.roundTrips);
    state.counters["half_closers"] = static_cast<double>(tally.halfClosers);
    state.counters["half_closers_lost"] = static_cast<double>(tally.halfClosersLost);
    state.counters["newcomers_refused"] = static_cast<double>(tally.refused);
}
BENCHMARK(BM_HonestClientWhilePlacesChurn)
    ->ArgName("pinned")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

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
