// An honest client's round trips through the in-process control server while
// attackers keep every place taken and churn them: whether it keeps its
// place, and how long it waits, with the cores as they are or with the
// server starved on one core.

#include "data/TimelineCfg.h"
#include "engine/FakeTimelineView.h"
#include "protocol/AliasedRequests.h"
#include "protocol/ControlClient.h"
#include "protocol/ControlServerStack.h"
#include "protocol/RequestVerifier.h"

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
#include <memory>
#include <random>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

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
    // The row's own server, started from a thread placed where it should
    // run, so that its threads inherit the place (and this one keeps its
    // niceness: lowering it back needs privileges), with time frames as the
    // demo configuration's, so that GetTimespan has its reply.
    FakeTimelineView timelineView;
    TimelineCfg timeline;
    timeline.minYear = 2020;
    timeline.maxYear = 2030;
    timeline.timeframes = {{"1D", "", 86400, 0}, {"1W", "", 604800, 0}};
    std::unique_ptr<ControlServerStack> churned;
    std::string error;
    bool started = false;
    std::thread([&] {
        if (!server.applyToThisThread())
            return;
        churned = std::make_unique<ControlServerStack>();
        churned->engine.timeline.init(&timelineView, timeline);
        started = churned->start(error);
    }).join();
    if (!started || !clients.applyToThisThread()) {
        before.applyToThisThread();
        state.SkipWithError("the server could not be started where it should run");
        return;
    }
    ControlClient honest;
    std::string reply;
    if (!honest.connect(churned->port()) || !honest.sendRaw(requests.small[0]) || !honest.readReply(reply)) {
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
            const Placement loops{server.cores, before.niceness};
            for (int k = 0; k < 2; ++k) {
                threads.emplace_back([placement = loops](const std::stop_token& stop) {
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
