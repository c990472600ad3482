#include "ControlClient.h"
#include "ControlServerStack.h"
#include "engine/FakeConnectors.h"
#include "engine/dynamic.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <stop_token>
#include <thread>
#include <vector>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;
using FramingTest::command;

namespace {

// Where searches wait until the test opens it; it outlives the engine, which
// deletes its plug-ins when it stops.
struct Gate {
    // Waits there until the gate opens.
    void pass()
    {
        std::unique_lock lock(mutex);
        ++entered;
        changed.notify_all();
        changed.wait(lock, [this] { return opened; });
    }

    bool waitEntered(int count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, SocketTest::kDeadline, [&] { return entered >= count; });
    }

    int entries()
    {
        std::lock_guard lock(mutex);
        return entered;
    }

    void open()
    {
        std::lock_guard lock(mutex);
        opened = true;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    int entered = 0;
    bool opened = false;
};

// An index plug-in whose searches wait at the gate, so that a search is held
// on the command worker as long as the test needs.
struct GatedIndex : FakeIndex {
    explicit GatedIndex(Gate& gate) : FakeIndex("remote"), gate(gate) {}

    bool searchGranules(const GranuleSearchQuery& inQuery, std::vector<GranuleMetadata>& found) override
    {
        gate.pass();
        return FakeIndex::searchGranules(inQuery, found);
    }

    Gate& gate;
};

// A catalogue plug-in that, while the test sets a gate, holds there the main
// thread that asks it for a collection as it prepares a search.
struct HoldingCatalogue : FakeCatalogue {
    HoldingCatalogue() : FakeCatalogue("remote") {}

    bool getCollection(uint32_t id, CollectionCfg& cfg, std::vector<RenderingCfg*>& renderings) override
    {
        if (Gate* gate = holdAt.load())
            gate->pass();
        return FakeCatalogue::getCollection(id, cfg, renderings);
    }

    std::atomic<Gate*> holdAt{nullptr};
};

GranuleMetadata remoteGranule(uint64_t id)
{
    GranuleMetadata granule;
    granule.collectionId = 7;
    granule.granuleId = id;
    granule.dataId = "remote-" + std::to_string(id);
    granule.start = 1577923200000;
    granule.stop = granule.start + 3600000;
    granule.title = "Swath";
    granule.presence = 1;
    IDFDescriptor resolution;
    resolution.uri = granule.dataId + ".nc";
    resolution.width = 2;
    resolution.height = 2;
    resolution.grid.nx = 2;
    resolution.grid.ny = 2;
    for (uint16_t j = 0; j < 2; ++j)
        for (uint16_t i = 0; i < 2; ++i)
            resolution.grid.gcps.push_back({45.f + static_cast<float>(j), 10.f + static_cast<float>(i), i, j});
    granule.resolutions.push_back(resolution);
    return granule;
}

// Values that tell two pushes of one field apart: k mod |period|, with the
// period's sign.
std::vector<float> fieldValues(uint32_t width, uint32_t height, float period)
{
    std::vector<float> values(size_t{width} * height);
    const auto modulus = static_cast<size_t>(std::abs(period));
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = std::copysign(static_cast<float>(k % modulus), period);
    return values;
}

std::vector<uint8_t> searchRemote()
{
    flatbuffers::FlatBufferBuilder builder(1024);
    std::vector<API::CollectionId> collections{{2, 7}};
    auto payload = API::CreateSearchGranulesDirect(builder, ControlServerStack::lower + 86400,
                                                   ControlServerStack::lower, ControlServerStack::lower + 2 * 86400,
                                                   1.5f, &collections)
                       .Union();
    return command(builder, API::OpCode::SearchGranules, payload, API::Payload::SearchGranules);
}

// The control server on loopback with a source "remote" (id 2) whose index
// holds its searches at a gate.
class LongCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Plug-in handles of an engine another test ended must not report to its registry.
        dynamic<ICatalogueServiceConnector>::manager = nullptr;
        dynamic<IIndexServiceConnector>::manager = nullptr;
        dynamic<IDatastreamServiceConnector>::manager = nullptr;
        std::string error;
        ASSERT_TRUE(stack.start(error)) << error;
        auto& sources = stack.engine.sourcesControl.model;
        GatedIndex* index = install(sources.indexes(), new GatedIndex(gate));
        index->granules = {remoteGranule(11), remoteGranule(12), remoteGranule(13)};
        install(sources.datastreams(), new FakeDatastream("remote"));
        catalogue = install(sources.catalogues(), new HoldingCatalogue());
        uint32_t id = 0;
        ASSERT_TRUE(sources.addSource("remote", id));
        ASSERT_EQ(id, 2u);
    }

    void TearDown() override
    {
        // Nothing stays held when the server stops.
        gate.open();
        preparing.open();
        stack.stop();
    }

    ControlClient connected()
    {
        ControlClient client;
        EXPECT_TRUE(client.connect(stack.port()));
        return client;
    }

    // What the executor replies to message when it runs whole, on the test's
    // thread while the frame loop is held.
    std::string executedAtOnce(const std::vector<uint8_t>& message)
    {
        stack.holdFrames(true);
        std::vector<uint8_t> body(message.begin() + 8, message.end()); // past the length header
        flatbuffers::FlatBufferBuilder builder(1024);
        uint64_t size = 0;
        bool ok = false;
        CommandGrunt grunt(&stack.engine);
        const uint8_t* reply = grunt.execute(builder, body.data(), size, ok);
        stack.holdFrames(false);
        EXPECT_TRUE(ok);
        return reply == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(reply), size);
    }

    static bool answersDatetime(ControlClient& client)
    {
        std::string reply;
        uint64_t datetime = 0;
        return client.send(command(API::OpCode::GetCurrentDatetime)) && client.readReply(reply) &&
               readDatetime(reply, datetime) && datetime == ControlServerStack::lower + 86400;
    }

    // Frames keep coming: this many more are counted.
    bool framesGoOn(uint64_t count)
    {
        const uint64_t from = stack.frames;
        return SocketTest::eventually([&] { return stack.frames >= from + count; });
    }

    // The server has read and checked this many requests in all.
    bool checked(size_t count)
    {
        return SocketTest::eventually(
            [&] { return SocketTest::countStartingWith(log, "Message complete from ") >= count; });
    }

    // Long commands queued for the command worker, behind the one it runs.
    // The queue is read between two frames: the frame loop is what adds to
    // it, once a command's preparation is over.
    bool queuedForTheWorker(int count)
    {
        return SocketTest::eventually([&] {
            stack.holdFrames(true);
            const int queued = stack.engine.commandScheduler.pendingCount();
            stack.holdFrames(false);
            return queued == count;
        });
    }

    // Closes client with a reset, as a client going away with unread data does.
    static void reset(ControlClient& client)
    {
        linger abort{1, 0};
        ::setsockopt(client.fd(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        client.close();
    }

    // Connections closed, as the monitor logs them: a reset is an error
    // event, or a failed read when it reads the connection before the event.
    size_t closedConnections() const
    {
        return log.count("Nothing received from client, closing connection") +
               SocketTest::countStartingWith(log, "An error occured on the socket.");
    }

    Gate gate;
    Gate preparing; // where the catalogue holds the main thread, once set
    LogCapture log;
    ControlServerStack stack;
    HoldingCatalogue* catalogue = nullptr; // the engine's
};

// The same, with connections that may hold little.
class LongCommandsHoldTest : public LongCommandsTest {
protected:
    void SetUp() override
    {
        stack.holdLimit = holdLimit;
        LongCommandsTest::SetUp();
    }

    static constexpr uint64_t holdLimit = 4u << 20;
};

} // namespace

TEST_F(LongCommandsTest, FramesAndOtherClientsGoOnWhileASearchRunsAndItsClientWaitsInOrder)
{
    ControlClient searching = connected();
    ControlClient other = connected();
    const std::vector<uint8_t> search = FramingTest::framed(searchRemote());
    ASSERT_TRUE(searching.sendRaw(std::string(search.begin(), search.end())));
    ASSERT_TRUE(searching.send(command(API::OpCode::GetCurrentDatetime)));
    ASSERT_TRUE(gate.waitEntered(1));
    ASSERT_TRUE(checked(2));

    EXPECT_TRUE(framesGoOn(20));
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(answersDatetime(other)) << k;
    // Its datetime request, ready before theirs, waits behind the search.
    EXPECT_TRUE(searching.quiet(0));

    gate.open();
    std::string reply;
    ASSERT_TRUE(searching.readReply(reply));
    uint64_t datetime = 0;
    EXPECT_FALSE(readDatetime(reply, datetime)) << "the search is answered first";
    flatbuffers::Verifier verifier(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
    ASSERT_TRUE(verifier.VerifyBuffer<API::GranuleListResult>(nullptr));
    EXPECT_EQ(flatbuffers::GetRoot<API::GranuleListResult>(reply.data())->granules()->size(), 3u);
    EXPECT_EQ(reply, executedAtOnce(search)) << "the same bytes as the executor run whole";
    std::string second;
    ASSERT_TRUE(searching.readReply(second));
    EXPECT_TRUE(readDatetime(second, datetime));
}

TEST_F(LongCommandsTest, AClientWaitingForItsSearchKeepsItsPlaceWhenANewcomerComes)
{
    // Any quiet time makes a connection with nothing pending give way.
    stack.monitor.setNewcomerGrace(std::chrono::milliseconds(0));
    ControlClient searching = connected();
    ASSERT_TRUE(searching.send(searchRemote()));
    ASSERT_TRUE(gate.waitEntered(1));
    // Every other place taken by clients that spoke after it.
    std::vector<ControlClient> others;
    for (int k = 0; k < 18; ++k) {
        others.push_back(connected());
        ASSERT_TRUE(answersDatetime(others.back())) << "client " << k;
    }

    ControlClient late = connected();
    EXPECT_TRUE(answersDatetime(late));
    EXPECT_TRUE(others.front().closedByPeer()) << "the quietest with nothing pending gives way";
    gate.open();
    std::string reply;
    ASSERT_TRUE(searching.readReply(reply)) << "the search in progress keeps its place";
    flatbuffers::Verifier verifier(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
    EXPECT_TRUE(verifier.VerifyBuffer<API::GranuleListResult>(nullptr));
}

TEST_F(LongCommandsTest, ALargePushWaitingForTheWorkerHoldsOnlyItsOwnConnection)
{
    // A search holds the one command worker; the push queues behind it.
    ControlClient searching = connected();
    ASSERT_TRUE(searching.send(searchRemote()));
    ASSERT_TRUE(gate.waitEntered(1));

    constexpr uint32_t width = 1024;
    constexpr uint32_t height = 512; // 2 MiB of floats, well over what is copied at once
    const std::vector<float> first = fieldValues(width, height, 977.0f);
    const std::vector<float> second = fieldValues(width, height, -613.0f);
    const uint64_t start = (ControlServerStack::lower + 86400) * 1000;
    ControlClient pushing = connected();
    for (const auto* values : {&first, &second})
        ASSERT_TRUE(pushing.send(addGranuleRequest(40, 1, "push://large", width, height, *values, start,
                                                   start + 3600000)));
    ASSERT_TRUE(pushing.send(command(API::OpCode::GetCurrentDatetime)));
    ASSERT_TRUE(checked(4));

    ControlClient other = connected();
    EXPECT_TRUE(framesGoOn(20));
    EXPECT_TRUE(answersDatetime(other));
    EXPECT_TRUE(pushing.quiet(0)) << "its datetime, ready before the other's, waits for both pushes";
    EXPECT_FALSE(stack.services.store.hasData("push://large", "field"));

    gate.open();
    std::string reply;
    uint64_t datetime = 0;
    ASSERT_TRUE(pushing.readReply(reply));
    EXPECT_TRUE(readDatetime(reply, datetime));
    ASSERT_TRUE(searching.readReply(reply));

    // The second push replaced the first, value for value.
    stack.holdFrames(true);
    BucketInfo info;
    bool found = false;
    ImageHandle stored = stack.services.store.getData("push://large", {"field"}, info, found);
    stack.holdFrames(false);
    ASSERT_TRUE(found && stored != nullptr);
    ASSERT_EQ(stored->width, width);
    ASSERT_EQ(stored->height, height);
    EXPECT_EQ(std::memcmp(stored->data(), second.data(), second.size() * sizeof(float)), 0);
    EXPECT_EQ(stack.engine.localIndex.index.size(), 1u);
}

TEST_F(LongCommandsTest, AClientThatStopsSendingStillGetsItsReplyAndOneThatLeavesCostsNothing)
{
    const RequestBudget& budget = RequestBudget::shared();
    ControlClient halfClosed = connected();
    ControlClient leaving = connected();
    ASSERT_TRUE(halfClosed.send(searchRemote()));
    ASSERT_TRUE(gate.waitEntered(1));
    // What the search in progress holds: its request.
    const uint64_t searching = budget.held();
    ASSERT_GT(searching, 0u);
    // Another search, queued behind on the worker; the first client's last
    // message is cut short by its half-close.
    ASSERT_TRUE(leaving.send(searchRemote()));
    ASSERT_TRUE(queuedForTheWorker(1));
    ASSERT_TRUE(halfClosed.sendRaw(ControlClient::framed(searchRemote()).substr(0, 20)));
    ASSERT_TRUE(halfClosed.shutdownSending());
    reset(leaving);
    ASSERT_TRUE(SocketTest::eventually([&] { return closedConnections() == 2; }));
    // Neither the search dropped nor the message cut short holds anything.
    EXPECT_TRUE(SocketTest::eventually([&] { return budget.held() == searching; })) << budget.held();

    gate.open();
    std::string reply;
    ASSERT_TRUE(halfClosed.readReply(reply));
    flatbuffers::Verifier verifier(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
    EXPECT_TRUE(verifier.VerifyBuffer<API::GranuleListResult>(nullptr));
    EXPECT_TRUE(halfClosed.closedByPeer());

    ControlClient next = connected();
    EXPECT_TRUE(answersDatetime(next));
    ASSERT_TRUE(next.send(searchRemote()));
    EXPECT_TRUE(next.readReply(reply));
    // Its own and the first: the dropped search never reached the index.
    EXPECT_EQ(gate.entries(), 2);
    EXPECT_TRUE(SocketTest::eventually([&] { return budget.held() == 0; })) << budget.held();
}

TEST_F(LongCommandsTest, ASearchWhoseClientResetsWhileItIsPreparedNeverRunsAndFreesItsRequest)
{
    const RequestBudget& budget = RequestBudget::shared();
    // Prepared on the main thread, which asks the catalogue for the
    // collection: held there.
    catalogue->holdAt = &preparing;
    ControlClient leaving = connected();
    ASSERT_TRUE(leaving.send(searchRemote()));
    ASSERT_TRUE(preparing.waitEntered(1));
    EXPECT_GT(budget.held(), 0u) << "its request";

    reset(leaving);
    ASSERT_TRUE(SocketTest::eventually([&] { return closedConnections() == 1; }));
    // The monitor does one thing at a time: taking a newcomer, it is done
    // with the reset connection.
    const std::string accepting = "Should create a new socket !!!";
    const size_t accepted = log.count(accepting);
    ControlClient next = connected();
    ASSERT_TRUE(SocketTest::eventually([&] { return log.count(accepting) > accepted; }));
    catalogue->holdAt = nullptr;
    preparing.open();

    // Dropped as its preparation ends, with its request's share; run, it
    // would reach the index.
    ASSERT_TRUE(SocketTest::eventually([&] { return budget.held() == 0 || gate.entries() > 0; }));
    EXPECT_EQ(gate.entries(), 0) << "the search ran";
    EXPECT_EQ(budget.held(), 0u);
    EXPECT_TRUE(answersDatetime(next));
    gate.open();
    ASSERT_TRUE(next.send(searchRemote()));
    std::string reply;
    ASSERT_TRUE(next.readReply(reply));
    flatbuffers::Verifier verifier(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
    EXPECT_TRUE(verifier.VerifyBuffer<API::GranuleListResult>(nullptr));
    // Only the newcomer's search reached the index.
    EXPECT_EQ(gate.entries(), 1);
    EXPECT_EQ(preparing.entries(), 1);
}

TEST_F(LongCommandsTest, StopWaitsForTheSearchRunningButRunsNoneOfThoseQueued)
{
    ControlClient running = connected();
    ASSERT_TRUE(running.send(searchRemote()));
    ASSERT_TRUE(gate.waitEntered(1));
    std::vector<ControlClient> queued;
    for (int k = 0; k < 3; ++k) {
        queued.push_back(connected());
        ASSERT_TRUE(queued.back().send(searchRemote()));
    }
    ASSERT_TRUE(queuedForTheWorker(3));

    auto stopped = std::async(std::launch::async, [&] { stack.stop(); });
    ASSERT_TRUE(SocketTest::eventually(
        [&] { return log.contains("Termination requested, stopping sockets monitoring", "debug"); }));
    gate.open();
    // Only a guard against a hang.
    ASSERT_EQ(stopped.wait_for(SocketTest::kDeadline), std::future_status::ready);
    EXPECT_EQ(gate.entries(), 1);
    for (auto& client : queued)
        EXPECT_TRUE(client.closedByPeer());
}

TEST_F(LongCommandsHoldTest, APushWaitingForTheWorkerCountsAgainstItsConnectionUntilItIsDone)
{
    const RequestBudget& budget = RequestBudget::shared();
    // A search holds the one command worker.
    ControlClient searching = connected();
    ASSERT_TRUE(searching.send(searchRemote()));
    ASSERT_TRUE(gate.waitEntered(1));
    const uint64_t search = budget.held();

    // What the budget holds, watched until the end: the search's request
    // and the pushing connection's, which never holds more than its limit.
    std::atomic<uint64_t> peak{0};
    std::jthread watcher([&](const std::stop_token& watching) {
        while (!watching.stop_requested()) {
            peak = std::max(peak.load(), budget.held());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    // Two pushes of 3 MiB: one fits the connection, two do not.
    constexpr uint32_t width = 1024;
    constexpr uint32_t height = 768;
    const std::vector<float> first = fieldValues(width, height, 977.0f);
    const std::vector<float> second = fieldValues(width, height, -613.0f);
    const uint64_t start = (ControlServerStack::lower + 86400) * 1000;
    const uint64_t stop = start + 3600000;
    const std::vector<uint8_t> push1 = addGranuleRequest(40, 1, "push://held", width, height, first, start, stop);
    const std::vector<uint8_t> push2 = addGranuleRequest(40, 1, "push://held", width, height, second, start, stop);
    ControlClient pushing = connected();
    ASSERT_TRUE(pushing.send(push1));
    // Run, and handed to the worker, where it waits behind the search.
    ASSERT_TRUE(queuedForTheWorker(1));

    auto pushed = std::async(std::launch::async, [&] { return pushing.send(push2); });
    const std::string waits = "Message of " + std::to_string(push2.size()) + " bytes waits for ";
    // Not an assertion: the gate must open below, or the push never ends.
    EXPECT_TRUE(SocketTest::eventually([&] {
        return SocketTest::countStartingWith(log, waits) > 0 ||
               SocketTest::countStartingWith(log, "Message complete from ") > 2;
    }));
    EXPECT_EQ(SocketTest::countStartingWith(log, waits), 1u) << "the second push waits for the first";
    EXPECT_LE(budget.held(), search + holdLimit);
    EXPECT_EQ(SocketTest::countStartingWith(log, "Message complete from "), 2u);

    // Taken once the first is done, and stored after it.
    gate.open();
    ASSERT_TRUE(pushed.get());
    std::string reply;
    ASSERT_TRUE(searching.readReply(reply));
    uint64_t datetime = 0;
    ASSERT_TRUE(pushing.send(command(API::OpCode::GetCurrentDatetime)));
    ASSERT_TRUE(pushing.readReply(reply));
    EXPECT_TRUE(readDatetime(reply, datetime));
    EXPECT_TRUE(SocketTest::eventually([&] { return budget.held() == 0; })) << budget.held();
    watcher.request_stop();
    watcher.join();
    EXPECT_LE(peak.load(), search + holdLimit);

    stack.holdFrames(true);
    BucketInfo info;
    bool found = false;
    ImageHandle stored = stack.services.store.getData("push://held", {"field"}, info, found);
    stack.holdFrames(false);
    ASSERT_TRUE(found && stored != nullptr);
    EXPECT_EQ(std::memcmp(stored->data(), second.data(), second.size() * sizeof(float)), 0);
}
