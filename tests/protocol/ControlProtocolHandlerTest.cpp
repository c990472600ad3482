#include "protocol/ControlProtocolHandler.h"

#include "engine/Engine.h"
#include "protocol/CommandGrunt.h"
#include "protocol/ConnectionMemory.h"
#include "protocol/MemoryGiveBack.h"
#include "protocol/ReplyBuffer.h"
#include "protocol/RequestBudget.h"
#include "runtime/FIFOScheduler.h"
#include "runtime/ProcessingScheduler.h"
#include "runtime/ThreadsPool.h"

#include "AliasedRequests.h"
#include "FailingAllocations.h"
#include "HeldTrim.h"
#include "RefusingChunks.h"
#include "WatchedChunks.h"
#include "WireRequests.h"
#include "WrappedHandler.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using namespace Vorlanex;
using namespace FramingTest;
using namespace std::chrono_literals;

namespace {

// Commands are the engine's business; here SetCurrentDatetime answers with
// the datetime it was given, so that each reply tells its request, and
// ResetCamera succeeds without reply. The rest goes to the engine's commands.
class Echo {
public:
    explicit Echo(Engine* engine) : _grunt(engine) {}
    ~Echo()
    {
        if (whenGoing)
            whenGoing();
    }
    Echo(const Echo&) = delete;
    Echo& operator=(const Echo&) = delete;

    const uint8_t* execute(flatbuffers::FlatBufferBuilder& builder, const uint8_t* message, uint64_t& size, bool& ok)
    {
        const auto* request = flatbuffers::GetRoot<API::Command>(message);
        {
            std::lock_guard lock(_mutex);
            _threads.push_back(std::this_thread::get_id());
        }
        switch (request->opcode()) {
        case API::OpCode::SetCurrentDatetime: {
            uint64_t datetime = static_cast<const API::SetCurrentDatetime*>(request->payload())->datetime();
            if (onDatetime)
                onDatetime(datetime);
            {
                std::lock_guard lock(_mutex);
                _executed.push_back(datetime);
            }
            return finishReply(builder, API::CreateDatetimeResult(builder, datetime), size, ok);
        }
        case API::OpCode::ResetCamera:
            size = 0;
            ok = true;
            return nullptr;
        default:
            return _grunt.execute(builder, message, size, ok);
        }
    }

    std::vector<uint64_t> executed() const
    {
        std::lock_guard lock(_mutex);
        return _executed;
    }
    std::vector<std::thread::id> threads() const
    {
        std::lock_guard lock(_mutex);
        return _threads;
    }

    // Called on the main thread as each SetCurrentDatetime starts to run.
    std::function<void(uint64_t)> onDatetime;
    // Called as the echo starts to go.
    std::function<void()> whenGoing;

private:
    CommandGrunt _grunt;
    mutable std::mutex _mutex;
    std::vector<uint64_t> _executed;
    std::vector<std::thread::id> _threads;
};

// A connection that runs its requests through its echo, which goes after it.
class EchoHandler : public Echo, public TestSupport::WrappedHandler {
public:
    explicit EchoHandler(ThreadsPool* workers, Engine* engine,
                         uint64_t queueLimit = ControlProtocolHandler::maxQueuedBytes,
                         uint64_t unreadLimit = ControlProtocolHandler::maxUnreadReplyBytes,
                         RequestBudget* budget = nullptr, uint64_t holdLimit = ControlProtocolHandler::maxHeldBytes,
                         MemoryGiveBack* giveBack = nullptr, std::pmr::memory_resource* chunks = nullptr)
        : Echo(engine),
          WrappedHandler(workers, engine, queueLimit, unreadLimit, budget, holdLimit, giveBack, chunks,
                         [echo = static_cast<Echo*>(this)](flatbuffers::FlatBufferBuilder& builder,
                                                           const uint8_t* message, uint64_t& size, bool& ok) {
                             return echo->execute(builder, message, size, ok);
                         })
    {
    }
};

// A guard against a hang only: a loaded machine under the sanitizers may take
// many seconds over what runs in one here.
bool waitUntil(const std::function<bool()>& done)
{
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Whether the large place is free with nobody in line for it: a claim that
// takes it gives it straight back, one that does not leaves the line.
bool largePlaceFree(RequestBudget& budget)
{
    BudgetShare probe(&budget, 0);
    return probe.claimLarge();
}

size_t countStartingWith(const TestSupport::LogCapture& log, const std::string& prefix)
{
    auto lines = log.lines();
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
        return line.message.compare(0, prefix.size(), prefix) == 0;
    }));
}

// Holds the first worker that tells, in the pool's log line, that it has
// handed a job on, as a thread preempted there would be held, until
// released.
class HeldHandOn {
public:
    explicit HeldHandOn(TestSupport::LogCapture& log) : _log(log)
    {
        _log.watch([state = _state](const TestSupport::LogCapture::Line& line) { state->seen(line); });
    }
    ~HeldHandOn()
    {
        release();
        _log.watch(nullptr);
    }
    HeldHandOn(const HeldHandOn&) = delete;
    HeldHandOn& operator=(const HeldHandOn&) = delete;

    // False if none was held within the guard against a hang.
    bool waitHeld()
    {
        std::unique_lock lock(_state->mutex);
        return _state->changed.wait_for(lock, 60s, [this] { return _state->held; });
    }
    void release()
    {
        std::lock_guard lock(_state->mutex);
        _state->released = true;
        _state->changed.notify_all();
    }

private:
    // Shared with the watcher, which a worker may still run once this has
    // gone.
    struct State {
        const std::thread::id test = std::this_thread::get_id();
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool released = false;

        void seen(const TestSupport::LogCapture::Line& line)
        {
            if (line.source != "ThreadsPool" || line.message.rfind("job submitted: [true]", 0) != 0 ||
                std::this_thread::get_id() == test)
                return;
            std::unique_lock lock(mutex);
            if (held)
                return;
            held = true;
            changed.notify_all();
            changed.wait(lock, [this] { return released; });
        }
    };

    TestSupport::LogCapture& _log;
    const std::shared_ptr<State> _state = std::make_shared<State>();
};

// A connection over a socket pair, the two internal workers, and a thread
// that drains the engine's main-thread queue as the frame loop does.
class ControlProtocolHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pool.init(2, &scheduler));
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        timeval timeout{10, 0};
        ::setsockopt(fds[1], SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        handler = std::make_unique<EchoHandler>(&pool, &engine);
        // It also stands for the sockets monitor's reports of room to write:
        // replies the socket did not take at once go out as the peer reads.
        mainThread = std::thread([this] {
            while (!stopMainThread) {
                engine.mainThreadQueue.waitForWork(1ms);
                if (!pauseMainThread)
                    engine.mainThreadQueue.drain();
                else
                    std::this_thread::sleep_for(100us);
                {
                    std::lock_guard lock(handlerMutex);
                    if (handler)
                        handler->writable(fds[0]);
                }
                ++mainThreadTurns;
            }
        });
    }

    void TearDown() override
    {
        pauseMainThread = false;
        pool.stop(); // what is queued still runs, the main thread still drains
        replaceHandler(nullptr);
        stopMainThread = true;
        mainThread.join();
        for (int fd : fds)
            ::close(fd);
    }

    // A connection of its own that takes its messages from the budget and
    // may hold holdLimit bytes, its memory's chunks from chunks (none: the
    // system).
    std::unique_ptr<EchoHandler> connectionOn(RequestBudget& budget,
                                              uint64_t holdLimit = ControlProtocolHandler::maxHeldBytes,
                                              std::pmr::memory_resource* chunks = nullptr)
    {
        return std::make_unique<EchoHandler>(&pool, &engine, ControlProtocolHandler::maxQueuedBytes,
                                             ControlProtocolHandler::maxUnreadReplyBytes, &budget, holdLimit, nullptr,
                                             chunks);
    }

    // Hands bytes to the handler as the monitor does, chunk by chunk,
    // keeping what it did not take for the next chunk. Returns how many
    // messages were completed and handed on.
    int feed(IProtocolHandler& target, const std::vector<uint8_t>& bytes, size_t chunk = 4096)
    {
        int completed = 0;
        std::vector<uint8_t> pending;
        for (size_t at = 0; at < bytes.size(); at += chunk) {
            size_t end = std::min(bytes.size(), at + chunk);
            pending.insert(pending.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                           bytes.begin() + static_cast<std::ptrdiff_t>(end));
            uint64_t offset = 0;
            while (offset < pending.size()) {
                uint64_t consumed = 0;
                if (target.parseStream(fds[0], pending.data(), offset, pending.size() - offset, consumed))
                    ++completed;
                if (consumed == 0)
                    break;
                offset += consumed;
            }
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(offset));
        }
        return completed;
    }
    int feed(const std::vector<uint8_t>& bytes, size_t chunk = 4096) { return feed(*handler, bytes, chunk); }

    // Offers bytes from..to of wire as the monitor does, keeping nothing;
    // returns how far the connection took them.
    uint64_t offer(IProtocolHandler& target, const std::vector<uint8_t>& wire, uint64_t from, uint64_t to)
    {
        while (from < to) {
            uint64_t consumed = 0;
            target.parseStream(fds[0], wire.data(), from, to - from, consumed);
            if (consumed == 0)
                break;
            from += consumed;
        }
        return from;
    }

    // GetExtraction answered with 4 KiB, to a socket that takes little at
    // once: a client that does not read soon leaves replies waiting.
    void smallRepliesLeftUnread()
    {
        ExtractionBucket& bucket = engine.extractions[RenderableId(true, 1, 12, 1, 7, 3)];
        bucket.image.allocate(32, 32, 1, 4, nullptr);
        bucket.image.dataType = Image::Float32;
        bucket.image.filled = true;
        int small = 4096;
        ASSERT_EQ(::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    }
    static std::vector<uint8_t> extractionRequests(int count)
    {
        std::vector<uint8_t> stream;
        for (int i = 0; i < count; ++i)
            stream = joined(stream, framed(command(API::OpCode::GetExtraction)));
        return stream;
    }

    // Nothing else runs once this returns: workers have stopped (so the
    // connection's job has checked every request), and the main thread has
    // turned twice since, finishing what it ran and then only offering room
    // that the socket does not have.
    void settle(ThreadsPool& workers)
    {
        workers.stop();
        const uint64_t turns = mainThreadTurns;
        EXPECT_TRUE(waitUntil([&] { return mainThreadTurns >= turns + 2; }));
    }

    // What target's count says it holds, and what dropping all it holds
    // frees in its memory, measured once workers have settled.
    std::pair<uint64_t, long long> heldAndFreed(EchoHandler& target, ThreadsPool& workers)
    {
        settle(workers);
        const uint64_t before = target.memoryInUse();
        const uint64_t held = target.heldBytes();
        target.abandon();
        // Freed on the give-back's thread.
        const MemoryGiveBack& giveBack = MemoryGiveBack::shared();
        EXPECT_TRUE(waitUntil([&] { return giveBack.freed() == giveBack.dropped(); }));
        return {held, static_cast<long long>(before) - static_cast<long long>(target.memoryInUse())};
    }

    // The old handler goes outside the lock: its destructor waits for the
    // main thread.
    void replaceHandler(std::unique_ptr<EchoHandler> next)
    {
        {
            std::lock_guard lock(handlerMutex);
            std::swap(handler, next);
        }
        next.reset();
    }

    std::vector<uint8_t> receive(size_t size)
    {
        std::vector<uint8_t> bytes(size);
        ssize_t got = size == 0 ? 0 : ::recv(fds[1], bytes.data(), size, MSG_WAITALL);
        bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
        return bytes;
    }

    // The datetime of the next reply, or -1 when no whole reply came.
    int64_t nextDatetime()
    {
        std::vector<uint8_t> header = receive(8);
        if (header.size() != 8)
            return -1;
        uint64_t size = 0;
        for (int i = 7; i >= 0; --i)
            size = (size << 8) | header[i];
        std::vector<uint8_t> reply = receive(size);
        if (reply.size() != size)
            return -1;
        return static_cast<int64_t>(flatbuffers::GetRoot<API::DatetimeResult>(reply.data())->datetime());
    }

    bool nothingToRead() const
    {
        pollfd check{fds[1], POLLIN, 0};
        return ::poll(&check, 1, 0) == 0;
    }

    // A new connection of workers, whose memory's chunks are refused on
    // thread (or fail there with failure, when given), is sent requests by
    // send: the connection is closed, alone, with one error line beginning
    // with line, its socket is shut, and it lets its place go once its work
    // in progress has ended; another connection runs meanwhile.
    void expectRefusalClosesAlone(TestSupport::RefusingChunks& chunks, std::thread::id thread, ThreadsPool& workers,
                                  const std::function<void(EchoHandler&)>& send, const std::string& line,
                                  const char* failure = nullptr)
    {
        // Deleted once it has let its place go: a handler whose work never
        // ends would hold its deletion, and the test, for good. Its memory
        // goes back through a give-back of its own, which has freed all it
        // was handed by the time it is deleted: chunks, which the test lends,
        // are reached by no thread after that.
        auto* giveBack = new MemoryGiveBack();
        auto* connection = new EchoHandler(&workers, &engine, ControlProtocolHandler::maxQueuedBytes,
                                           ControlProtocolHandler::maxUnreadReplyBytes, nullptr,
                                           ControlProtocolHandler::maxHeldBytes, giveBack, &chunks);
        const size_t from = log.lines().size();
        chunks.refuse(thread, failure);
        send(*connection);
        ASSERT_TRUE(waitUntil([&] { return chunks.refused() > 0 && connection->broken(); }));
        chunks.give();
        // What comes next is not run.
        feed(*connection, framed(setCurrentDatetime(7)));
        pauseMainThread = false;

        auto idle = std::make_shared<std::atomic<bool>>(false);
        if (connection->detach([idle] { *idle = true; }))
            *idle = true;
        ASSERT_TRUE(waitUntil([&] { return idle->load(); })) << "its place was never let go";
        // Its turn, queued before it closed, has been taken and dropped: the
        // main thread calls nothing of it as it goes.
        const uint64_t turns = mainThreadTurns;
        ASSERT_TRUE(waitUntil([&] { return engine.mainThreadQueue.scheduled() == 0 && mainThreadTurns >= turns + 2; }));
        delete connection;
        delete giveBack;

        std::vector<std::string> errors;
        for (const auto& logged : log.linesFrom(from)) {
            if (logged.level == "error")
                errors.push_back(logged.message);
        }
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors.back());
        EXPECT_EQ(errors.front().rfind(line, 0), 0u) << errors.front();
        // Its peer reads what had gone, then the end.
        std::vector<uint8_t> bytes(64u << 10);
        ssize_t got = 0;
        while ((got = ::recv(fds[1], bytes.data(), bytes.size(), 0)) > 0) {
        }
        EXPECT_EQ(got, 0);

        // Another connection runs meanwhile (its reply has nowhere to go).
        EchoHandler other(&workers, &engine);
        EXPECT_EQ(feed(other, framed(setCurrentDatetime(8))), 1);
        EXPECT_TRUE(waitUntil([&] { return other.executed() == std::vector<uint64_t>{8}; }));
    }

    // The thread of workers, which has one.
    static std::thread::id threadOf(ThreadsPool& workers)
    {
        std::promise<std::thread::id> id;
        Job job("which", [&id](const std::string&) { id.set_value(std::this_thread::get_id()); });
        std::string jobId;
        EXPECT_TRUE(workers.addJob(job, jobId));
        return id.get_future().get();
    }

    TestSupport::LogCapture log;
    Engine engine;
    FIFOScheduler scheduler;
    ThreadsPool pool;
    int fds[2] = {-1, -1};
    std::atomic<bool> stopMainThread{false};
    std::atomic<bool> pauseMainThread{false};
    std::atomic<uint64_t> mainThreadTurns{0};
    std::thread mainThread;
    std::mutex handlerMutex;
    std::unique_ptr<EchoHandler> handler;
};

} // namespace

TEST_F(ControlProtocolHandlerTest, HeaderIsBigEndianAndSplitsAnywhere)
{
    std::vector<uint8_t> header = {0, 0, 0, 0, 0, 0, 0, 0x10};
    std::vector<uint8_t> sixteen(header);
    sixteen.resize(24, 0xFF);
    uint64_t consumed = 0;
    EXPECT_TRUE(handler->parseStream(fds[0], sixteen.data(), 0, sixteen.size(), consumed));
    EXPECT_EQ(consumed, 24u);
    EXPECT_TRUE(log.contains("Message size: 16", "debug"));
    ASSERT_TRUE(waitUntil([&] { return log.contains("Execution failed", "error"); }));

    // Fewer than 8 bytes of a header: nothing taken, the caller keeps them.
    EXPECT_FALSE(handler->parseStream(fds[0], header.data(), 0, 7, consumed));
    EXPECT_EQ(consumed, 0u);

    uint64_t datetime = 1000;
    for (size_t chunk : {1u, 3u, 5u, 8u, 13u}) {
        ++datetime;
        EXPECT_EQ(feed(framed(setCurrentDatetime(datetime)), chunk), 1) << chunk;
        EXPECT_EQ(nextDatetime(), static_cast<int64_t>(datetime)) << chunk;
    }
    EXPECT_EQ(countStartingWith(log, "Message complete from "), 6u); // each ran once
}

TEST_F(ControlProtocolHandlerTest, BadRequestsGetNoReplyAndTheConnectionGoesOn)
{
    std::vector<std::vector<uint8_t>> bad = {
        {},                                     // empty message
        std::vector<uint8_t>(16, 0xFF),         // not a flatbuffer
        command(API::OpCode::SetTimespan),      // payload missing
        command(static_cast<API::OpCode>(5)),   // well formed, but no such command
        AliasedRequests::collectionVariablesAliased(2000, 1000), // reads as 2000 x 1000 names
    };
    uint64_t datetime = 0;
    for (const auto& message : bad) {
        EXPECT_EQ(feed(framed(message)), 1);
        EXPECT_EQ(feed(framed(setCurrentDatetime(++datetime))), 1);
        EXPECT_EQ(nextDatetime(), static_cast<int64_t>(datetime)); // nothing came before it
    }
    ASSERT_TRUE(waitUntil([&] { return log.count("Execution failed") == bad.size(); }));
    EXPECT_EQ(log.count("Malformed request of 0 bytes"), 1u);
    EXPECT_EQ(log.count("Malformed request of 16 bytes"), 1u);
    EXPECT_EQ(countStartingWith(log, "Request of " + std::to_string(bad.back().size()) + " bytes refused"), 1u);
    EXPECT_TRUE(nothingToRead());
}

TEST_F(ControlProtocolHandlerTest, CommandWithoutReplySendsNothing)
{
    EXPECT_EQ(feed(joined(framed(command(API::OpCode::ResetCamera)), framed(setCurrentDatetime(9)))), 2);
    EXPECT_EQ(nextDatetime(), 9); // the first bytes on the wire
    EXPECT_FALSE(log.contains("Execution failed"));
}

TEST_F(ControlProtocolHandlerTest, RequestsOfAConnectionAreAnsweredInOrderOnTheMainThread)
{
    std::vector<uint8_t> stream;
    for (uint64_t i = 0; i < 300; ++i) {
        auto message = framed(setCurrentDatetime(i));
        stream.insert(stream.end(), message.begin(), message.end());
    }
    EXPECT_EQ(feed(stream), 300);
    for (int64_t i = 0; i < 300; ++i)
        ASSERT_EQ(nextDatetime(), i);
    std::vector<uint64_t> executed = handler->executed();
    EXPECT_TRUE(std::is_sorted(executed.begin(), executed.end()));
    EXPECT_EQ(executed.size(), 300u);
    for (std::thread::id id : handler->threads())
        EXPECT_EQ(id, mainThread.get_id());
}

TEST_F(ControlProtocolHandlerTest, LengthOverTheCapBreaksTheConnectionWithoutAllocating)
{
    for (uint64_t length : {uint64_t{1} << 62, ControlProtocolHandler::maxMessageSize + 1, ~uint64_t{0}}) {
        EchoHandler connection(&pool, &engine);
        std::vector<uint8_t> bytes(8);
        for (int i = 7, shift = 0; i >= 0; --i, shift += 8)
            bytes[i] = static_cast<uint8_t>(length >> shift);
        bytes.resize(40, 0xAB);
        uint64_t consumed = 0;
        EXPECT_FALSE(connection.parseStream(fds[0], bytes.data(), 0, bytes.size(), consumed)) << length;
        EXPECT_EQ(consumed, bytes.size()) << length;
        EXPECT_TRUE(connection.broken()) << length;
        EXPECT_EQ(feed(connection, framed(setCurrentDatetime(1))), 0) << length;
    }
    EXPECT_EQ(countStartingWith(log, "Message of "), 3u);

    // At the cap the message is taken, and only what came is held.
    EchoHandler connection(&pool, &engine);
    std::vector<uint8_t> bytes = {0, 0, 0, 0, 0x40, 0, 0, 0}; // 2^30
    bytes.resize(108, 1);
    uint64_t consumed = 0;
    EXPECT_FALSE(connection.parseStream(fds[0], bytes.data(), 0, bytes.size(), consumed));
    EXPECT_EQ(consumed, 108u);
    EXPECT_FALSE(connection.broken());
}

TEST_F(ControlProtocolHandlerTest, ReplyIsItsLittleEndianLengthThenItsBytes)
{
    for (size_t size : {size_t{300}, size_t{100000}}) {
        std::vector<uint8_t> reply(size);
        for (size_t i = 0; i < size; ++i)
            reply[i] = static_cast<uint8_t>(i * 13);
        auto reader = std::async(std::launch::async, [&] { return receive(8 + size); });
        const bool sent = handler->sendResult(fds[0], reply.data(), size);
        EXPECT_TRUE(sent);
        if (!sent)
            ::shutdown(fds[0], SHUT_WR); // the reader sees the end of the stream at once
        std::vector<uint8_t> wire = reader.get();
        ASSERT_EQ(wire.size(), 8 + size);
        std::vector<uint8_t> header(wire.begin(), wire.begin() + 8);
        if (size == 300)
            EXPECT_EQ(header, (std::vector<uint8_t>{0x2C, 0x01, 0, 0, 0, 0, 0, 0}));
        else
            EXPECT_EQ(header, (std::vector<uint8_t>{0xA0, 0x86, 0x01, 0, 0, 0, 0, 0}));
        EXPECT_TRUE(std::equal(reply.begin(), reply.end(), wire.begin() + 8));
    }

    ::close(fds[1]);
    fds[1] = -1;
    uint8_t byte = 0;
    EXPECT_FALSE(handler->sendResult(fds[0], &byte, 1));
    EXPECT_TRUE(log.contains("Failed to send data through the socket", "error"));
}

TEST_F(ControlProtocolHandlerTest, DetachWaitsForEveryRequestSentBefore)
{
    EchoHandler idle(&pool, &engine);
    EXPECT_TRUE(idle.detach([] { FAIL() << "nothing was pending"; }));

    pauseMainThread = true;
    EXPECT_EQ(feed(framed(setCurrentDatetime(1))), 1);
    // The job waits for the main thread with the first request; the second queues.
    ASSERT_TRUE(waitUntil([&] { return countStartingWith(log, "Message complete from ") == 1; }));
    EXPECT_EQ(feed(framed(setCurrentDatetime(2))), 1);
    std::atomic<int> idleCalls{0};
    EXPECT_FALSE(handler->detach([&] { ++idleCalls; }));
    EXPECT_EQ(idleCalls, 0);

    // A peer that shut down only its sending side still gets every answer.
    pauseMainThread = false;
    ASSERT_TRUE(waitUntil([&] { return idleCalls == 1; }));
    EXPECT_EQ(handler->executed(), (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(nextDatetime(), 1); // the descriptor stayed open for them
    EXPECT_EQ(nextDatetime(), 2);
    EXPECT_EQ(idleCalls, 1);
}

TEST_F(ControlProtocolHandlerTest, RefusedJobDropsTheMessage)
{
    ProcessingScheduler refusing;
    ThreadsPool closedPool;
    ASSERT_TRUE(closedPool.init(1, &refusing));
    EchoHandler refused(&closedPool, &engine);
    EchoHandler noWorkers(nullptr, &engine);
    for (EchoHandler* connection : {&refused, &noWorkers}) {
        // The state starts over after each refusal.
        EXPECT_EQ(feed(*connection, joined(framed(setCurrentDatetime(1)), framed(setCurrentDatetime(2)))), 0);
        EXPECT_FALSE(connection->broken());
    }
    EXPECT_EQ(log.count("Failed to submit message parsing job"), 4u);
    EXPECT_TRUE(log.contains("Workers? false", "debug"));
    closedPool.stop();
    EXPECT_TRUE(nothingToRead());
}

// A job that has checked a batch hands on to a new job when more requests
// wait. The connection may go before the old job has returned: held as it
// hands on, the new job ends and the handler, with its memory, is deleted.
// The malformed requests of its batch must have gone back before, not as it
// returns: a late free would be a use after free.
TEST_F(ControlProtocolHandlerTest, AJobThatHasHandedOnTouchesNothingOfItsConnection)
{
    FIFOScheduler ownScheduler;
    ThreadsPool ownWorkers;
    ASSERT_TRUE(ownWorkers.init(2, &ownScheduler));
    // Both workers held, then let go in turn: one to start the connection's
    // job, the other to take the job it hands on to.
    TestSupport::HeldTrim first;
    TestSupport::HeldTrim second;
    for (TestSupport::HeldTrim* gate : {&first, &second}) {
        Job held("gate", [gate](const std::string&) { (*gate)(); });
        std::string id;
        ASSERT_TRUE(ownWorkers.addJob(held, id));
    }
    ASSERT_TRUE(first.waitStarted() && second.waitStarted());
    MemoryGiveBack giveBack;
    HeldHandOn hold(log);
    auto connection = std::make_unique<EchoHandler>(&ownWorkers, &engine, ControlProtocolHandler::maxQueuedBytes,
                                                    ControlProtocolHandler::maxUnreadReplyBytes, nullptr,
                                                    ControlProtocolHandler::maxHeldBytes, &giveBack);
    // Whatever ends the test, the workers are let go before the connection.
    TestSupport::TrimRelease letFirst{first};
    TestSupport::TrimRelease letSecond{second};

    // More than a job's batch: it hands on.
    const std::vector<uint8_t> bad = framed(std::vector<uint8_t>(100, 0xFF));
    std::vector<uint8_t> stream;
    for (int k = 0; k < 70; ++k)
        stream.insert(stream.end(), bad.begin(), bad.end());
    EXPECT_EQ(feed(*connection, stream), 70);
    first.release();
    ASSERT_TRUE(hold.waitHeld());
    second.release();
    ASSERT_TRUE(waitUntil([&] { return log.countStartingWith("Malformed request of 100 bytes") == 70; }));
    connection.reset();
    // Its memory is gone: deleted at once, or unmapped on the give-back's
    // thread.
    ASSERT_TRUE(waitUntil([&] { return giveBack.freed() == giveBack.dropped(); }));

    hold.release();
    ownWorkers.stop();
    EXPECT_EQ(log.count("Execution failed"), 70u);
}

TEST_F(ControlProtocolHandlerTest, RequestsFailOnceTheMainThreadStopsTakingThem)
{
    engine.mainThreadQueue.close();
    EXPECT_EQ(feed(framed(setCurrentDatetime(3))), 1);
    ASSERT_TRUE(waitUntil([&] { return log.contains("Execution failed", "error"); }));
    EXPECT_TRUE(handler->executed().empty());
    EXPECT_TRUE(nothingToRead());
}

TEST_F(ControlProtocolHandlerTest, AReplyThatCannotBeWrittenShutsTheConnectionAndRunsNothingMore)
{
    pauseMainThread = true;
    EXPECT_EQ(feed(joined(joined(framed(setCurrentDatetime(1)), framed(setCurrentDatetime(2))),
                          framed(setCurrentDatetime(3)))),
              3);
    ASSERT_TRUE(waitUntil([&] { return countStartingWith(log, "Message complete from ") == 3; }));
    // The peer reads no more: the first reply cannot be written.
    ASSERT_EQ(::shutdown(fds[1], SHUT_RD), 0);
    pauseMainThread = false;
    ASSERT_TRUE(waitUntil([&] { return log.contains("Failed to send data", "error"); }));
    EXPECT_TRUE(handler->sendFailed());
    EXPECT_EQ(handler->executed(), (std::vector<uint64_t>{1}));
    EXPECT_EQ(handler->unreadReplyBytes(), 0u);

    // What the client sends from then on is not run.
    EXPECT_EQ(feed(framed(setCurrentDatetime(4))), 0);
    EXPECT_EQ(handler->executed(), (std::vector<uint64_t>{1}));
    // The connection was shut down: the sockets monitor closes it.
    EXPECT_EQ(::send(fds[1], "x", 1, MSG_NOSIGNAL), -1);
}

TEST_F(ControlProtocolHandlerTest, ClientThatDoesNotReadPausesItsRequestsAndLosesNoReply)
{
    // A send buffer of a few kilobytes: a few hundred replies fill it.
    int small = 4096;
    ASSERT_EQ(::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    constexpr uint64_t limit = 2000;
    replaceHandler(std::make_unique<EchoHandler>(&pool, &engine, ControlProtocolHandler::maxQueuedBytes, limit));
    constexpr int requests = 2000;
    std::vector<uint8_t> stream;
    for (int i = 0; i < requests; ++i)
        stream = joined(stream, framed(setCurrentDatetime(static_cast<uint64_t>(i))));
    EXPECT_EQ(feed(stream), requests);

    // Nobody reads: once the unread replies pass the limit the connection's
    // requests wait, out of the main thread's turn.
    ASSERT_TRUE(waitUntil([&] { return countStartingWith(log, "Requests of fd ") == 1; }));
    const size_t ranWhilePaused = handler->executed().size();
    EXPECT_LT(ranWhilePaused, static_cast<size_t>(requests));
    EXPECT_GE(handler->heldBytes(), limit);
    EXPECT_EQ(engine.mainThreadQueue.scheduled(), 0u);

    // The client reads; as the socket reports room (the sockets monitor calls
    // writable then), the rest runs and every reply arrives in order.
    int64_t expected = 0;
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    std::vector<uint8_t> received;
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (expected < requests && std::chrono::steady_clock::now() < deadline) {
        uint8_t chunk[4096];
        ssize_t n = ::recv(fds[1], chunk, sizeof chunk, 0);
        if (n > 0)
            received.insert(received.end(), chunk, chunk + n);
        EXPECT_TRUE(handler->writable(fds[0]));
        // Whole replies off the front.
        while (received.size() >= 8) {
            uint64_t size = 0;
            for (int i = 7; i >= 0; --i)
                size = (size << 8) | received[static_cast<size_t>(i)];
            if (received.size() < 8 + size)
                break;
            ASSERT_EQ(flatbuffers::GetRoot<API::DatetimeResult>(received.data() + 8)->datetime(),
                      static_cast<uint64_t>(expected));
            ++expected;
            received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(8 + size));
        }
        if (n <= 0)
            std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(expected, requests);
    EXPECT_EQ(handler->executed().size(), static_cast<size_t>(requests));
    EXPECT_EQ(handler->unreadReplyBytes(), 0u);
}

TEST_F(ControlProtocolHandlerTest, RequestsPilingUpPastTheCapBreakTheConnection)
{
    // No worker thread: the requests wait in the connection until its job is
    // run here, and every byte of them counts until the main thread takes it.
    FIFOScheduler held;
    ThreadsPool idle;
    ASSERT_TRUE(idle.init(0, &held));
    auto runJobs = [&] {
        Job job;
        while (held.pendingCount() > 0 && held.takeNext(job)) {
            job.body(job.argument);
            job = Job();
        }
    };
    // Requests of about 10 KB, each in a block of 16 KiB: two fit under
    // 40 KB, three do not.
    auto request = [](uint64_t datetime) { return framed(setCurrentDatetime(datetime, 10000)); };
    {
        pauseMainThread = true;
        EchoHandler connection(&idle, &engine, 40000);
        EXPECT_EQ(feed(connection, request(1)), 1);
        runJobs(); // checked, waiting for the main thread: still counted
        EXPECT_EQ(feed(connection, request(2)), 1);
        EXPECT_FALSE(connection.broken());
        EXPECT_EQ(feed(connection, request(3)), 0);
        EXPECT_TRUE(connection.broken());
        EXPECT_EQ(countStartingWith(log, "Requests of "), 1u);
        runJobs();
        pauseMainThread = false;
        // Read before the connection goes: its replies would go with it.
        EXPECT_EQ(nextDatetime(), 1);
        EXPECT_EQ(nextDatetime(), 2);
        EXPECT_EQ(connection.executed(), (std::vector<uint64_t>{1, 2}));
    }

    // One request is taken whatever its size, so that the largest message
    // still gets through; only a second waiting behind it is refused.
    {
        EchoHandler connection(&idle, &engine, 10);
        EXPECT_EQ(feed(connection, framed(setCurrentDatetime(5))), 1);
        EXPECT_EQ(feed(connection, framed(setCurrentDatetime(6))), 0);
        EXPECT_TRUE(connection.broken());
        runJobs();
        EXPECT_EQ(nextDatetime(), 5);
        EXPECT_EQ(connection.executed(), (std::vector<uint64_t>{5}));
    }
    idle.stop();
}

TEST_F(ControlProtocolHandlerTest, RequestsThatDoNotFitWaitUnreadAndTheirBytesComeBack)
{
    // Two connections share a budget of about three requests; the first may
    // itself hold two. Nothing runs meanwhile.
    pauseMainThread = true;
    const uint64_t one = framed(setCurrentDatetime(1)).size() - 8 + ControlProtocolHandler::messageOverhead;
    RequestBudget budget(3 * one);
    EchoHandler first(&pool, &engine, ControlProtocolHandler::maxQueuedBytes,
                      ControlProtocolHandler::maxUnreadReplyBytes, &budget, 2 * one);
    EchoHandler second(&pool, &engine, ControlProtocolHandler::maxQueuedBytes,
                       ControlProtocolHandler::maxUnreadReplyBytes, &budget);

    auto offer = [&](EchoHandler& connection, uint64_t datetime) {
        std::vector<uint8_t> bytes = framed(setCurrentDatetime(datetime));
        uint64_t consumed = 0;
        connection.parseStream(fds[0], bytes.data(), 0, bytes.size(), consumed);
        return consumed;
    };
    struct Step {
        EchoHandler* connection;
        bool taken;      // the request was read
        bool holds;      // the connection is held afterwards
        uint64_t budget; // bytes held by both
    };
    const std::vector<Step> steps = {
        {&first, true, false, one},
        {&first, true, false, 2 * one},
        {&first, false, true, 2 * one},  // its own share is full
        {&second, true, false, 3 * one},
        {&second, false, true, 3 * one}, // the shared budget is full
    };
    uint64_t datetime = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        EXPECT_EQ(offer(*step.connection, ++datetime) > 0, step.taken) << i;
        EXPECT_EQ(step.connection->holdsInput(), step.holds) << i;
        if (step.holds) {
            EXPECT_FALSE(step.connection->mayResume()) << i << " (nothing ran)";
        }
        EXPECT_EQ(budget.held(), step.budget) << i;
        if (!step.taken)
            --datetime;
    }

    // The requests run and give their bytes back: both may be read again.
    pauseMainThread = false;
    ASSERT_TRUE(waitUntil([&] { return first.executed().size() == 2 && second.executed().size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return budget.held() == 0; }));
    EXPECT_TRUE(first.mayResume());
    EXPECT_TRUE(second.mayResume());
    EXPECT_GT(offer(first, 10), 0u);
    EXPECT_FALSE(first.holdsInput());
    ASSERT_TRUE(waitUntil([&] { return first.executed().size() == 3; }));
    // Its share comes back once its run is over, just after it is recorded.
    ASSERT_TRUE(waitUntil([&] { return budget.held() == 0; }));
    EXPECT_EQ(first.executed(), (std::vector<uint64_t>{1, 2, 10}));
    EXPECT_FALSE(log.contains("Execution failed"));

    // A connection that goes gives back what it held, queued or half received.
    pauseMainThread = true;
    {
        EchoHandler leaving(&pool, &engine, ControlProtocolHandler::maxQueuedBytes,
                            ControlProtocolHandler::maxUnreadReplyBytes, &budget);
        EXPECT_GT(offer(leaving, 20), 0u);
        std::vector<uint8_t> half = framed(setCurrentDatetime(21));
        half.resize(half.size() - 3);
        uint64_t consumed = 0;
        leaving.parseStream(fds[0], half.data(), 0, half.size(), consumed);
        EXPECT_EQ(consumed, half.size());
        EXPECT_EQ(budget.held(), 2 * one);
        leaving.abandon();
    }
    EXPECT_EQ(budget.held(), 0u);
    pauseMainThread = false;
    // Both connections answer on one socket here; each in its own order.
    std::vector<int64_t> replies;
    for (int k = 0; k < 4; ++k)
        replies.push_back(nextDatetime());
    std::sort(replies.begin(), replies.end());
    EXPECT_EQ(replies, (std::vector<int64_t>{1, 2, 3, 10}));
}

TEST_F(ControlProtocolHandlerTest, ARequestRunningOnTheMainThreadCountsAgainstItsConnection)
{
    // Room for two requests, the first of which holds the main thread.
    const uint64_t one = framed(setCurrentDatetime(1)).size() - 8 + ControlProtocolHandler::messageOverhead;
    RequestBudget budget;
    EchoHandler connection(&pool, &engine, ControlProtocolHandler::maxQueuedBytes,
                           ControlProtocolHandler::maxUnreadReplyBytes, &budget, 2 * one);
    std::promise<void> entered;
    std::promise<void> released;
    std::shared_future<void> release = released.get_future().share();
    connection.onDatetime = [&](uint64_t datetime) {
        if (datetime == 1) {
            entered.set_value();
            release.wait();
        }
    };
    auto offer = [&](uint64_t datetime) {
        std::vector<uint8_t> bytes = framed(setCurrentDatetime(datetime));
        uint64_t consumed = 0;
        connection.parseStream(fds[0], bytes.data(), 0, bytes.size(), consumed);
        return consumed;
    };

    EXPECT_GT(offer(1), 0u);
    // Only a guard against a hang.
    EXPECT_EQ(entered.get_future().wait_for(60s), std::future_status::ready);
    EXPECT_GT(offer(2), 0u);
    EXPECT_EQ(offer(3), 0u) << "the running request still holds its share";
    EXPECT_TRUE(connection.holdsInput());
    EXPECT_FALSE(connection.mayResume());
    EXPECT_EQ(budget.held(), 2 * one);
    EXPECT_EQ(connection.heldBytes(), 2 * one);

    released.set_value();
    ASSERT_TRUE(waitUntil([&] { return connection.mayResume(); }));
    EXPECT_GT(offer(3), 0u);
    ASSERT_TRUE(waitUntil([&] { return connection.executed().size() == 3; }));
    EXPECT_EQ(connection.executed(), (std::vector<uint64_t>{1, 2, 3}));
    for (int64_t datetime : {1, 2, 3})
        EXPECT_EQ(nextDatetime(), datetime);
}

TEST_F(ControlProtocolHandlerTest, AnAnnouncedMessageHoldsOnlyWhatHasComeAndOthersGoOn)
{
    // A budget a header of the largest size would fill on its own.
    pauseMainThread = true;
    RequestBudget budget(4u << 20);
    auto connection = [&] { return connectionOn(budget); };
    std::unique_ptr<EchoHandler> announcing = connection();
    std::vector<uint8_t> header(8);
    for (int i = 7, shift = 0; i >= 0; --i, shift += 8)
        header[i] = static_cast<uint8_t>(ControlProtocolHandler::maxMessageSize >> shift);
    uint64_t consumed = 0;
    EXPECT_FALSE(announcing->parseStream(fds[0], header.data(), 0, header.size(), consumed));
    EXPECT_EQ(consumed, 8u);

    // What it holds grows with what came, by doubling from 64 KiB.
    struct Step {
        uint64_t received;
        uint64_t buffer;
    };
    const std::vector<Step> steps = {
        {0, 64u << 10}, {100, 64u << 10}, {64u << 10, 64u << 10}, {(64u << 10) + 1, 128u << 10},
        {200u << 10, 256u << 10}, {(1u << 20) + 1, 2u << 20},
    };
    const std::vector<uint8_t> body((2u << 20), 0xAB);
    uint64_t received = 0;
    for (const Step& step : steps) {
        ASSERT_FALSE(announcing->parseStream(fds[0], body.data(), 0, step.received - received, consumed));
        ASSERT_EQ(consumed, step.received - received) << step.received;
        received = step.received;
        EXPECT_EQ(budget.held(), step.buffer + ControlProtocolHandler::messageOverhead) << step.received;
        EXPECT_EQ(announcing->heldBytes(), budget.held()) << step.received;
    }

    // Another client's request is taken and answered meanwhile.
    std::unique_ptr<EchoHandler> other = connection();
    EXPECT_EQ(feed(*other, framed(setCurrentDatetime(7))), 1);
    EXPECT_FALSE(other->holdsInput());
    pauseMainThread = false;
    EXPECT_EQ(nextDatetime(), 7);

    announcing->abandon();
    announcing.reset();
    ASSERT_TRUE(waitUntil([&] { return budget.held() == 0; }));
}

TEST_F(ControlProtocolHandlerTest, AMessageTheSystemCannotHoldClosesItsConnection)
{
    RequestBudget budget;
    // Past the blocks of the connection's first chunk: its own chunk.
    const std::vector<uint8_t> wire = framed(setCurrentDatetime(1, 3000));
    // Each allocation in turn fails as the message starts: a log line is
    // only dropped, but the message's own memory closes the connection.
    size_t closed = 0;
    for (long after = 0;; ++after) {
        std::unique_ptr<EchoHandler> connection =
            connectionOn(budget, ControlProtocolHandler::maxHeldBytes, FaultTest::failingMemory());
        {
            FaultTest::FailingAllocation failing(after);
            offer(*connection, wire, 0, wire.size() / 2);
        }
        if (!FaultTest::allocationFailed())
            break;
        if (connection->broken()) {
            ++closed;
            EXPECT_EQ(budget.held(), 0u) << after;
        }
    }
    EXPECT_GE(closed, 1u);
    EXPECT_EQ(countStartingWith(log, "Could not hold a message of " + std::to_string(wire.size() - 8) + " bytes"),
              closed);
}

// The records of 1 500 requests waiting for the main thread, sent 50 at a
// time once those before have been checked, need a chunk of the
// connection's memory on its job's thread (for the map of those records):
// refused, the connection is closed with one error line, and the
// job ends as a job, so that the connection lets its place go and its
// handler goes. Memory refused as the handler is made (its first chunk is
// part of it) refuses the handler, leaving nothing behind.
TEST_F(ControlProtocolHandlerTest, MemoryRefusedOnItsJobClosesTheConnectionAloneAndTheJobEnds)
{
    FIFOScheduler ownScheduler;
    ThreadsPool ownWorkers;
    ASSERT_TRUE(ownWorkers.init(1, &ownScheduler));
    {
        FaultTest::RefusingAllocations refusing(ConnectionMemory::firstChunkBytes);
        EXPECT_THROW(EchoHandler(&ownWorkers, &engine), std::bad_alloc);
    }
    TestSupport::RefusingChunks chunks;

    pauseMainThread = true;
    auto sendInSlices = [this](EchoHandler& connection) {
        for (uint64_t k = 0; k < 1500 && !connection.broken(); k += 50) {
            std::vector<uint8_t> slice;
            for (uint64_t datetime = k + 1; datetime <= k + 50; ++datetime)
                slice = joined(slice, framed(setCurrentDatetime(datetime)));
            feed(connection, slice);
            // Checked, or the connection closed: the requests waiting to be
            // checked never need more records than a slice's.
            ASSERT_TRUE(waitUntil([&] {
                return countStartingWith(log, "Message complete from") >= k + 50 || connection.broken();
            }));
        }
    };
    expectRefusalClosesAlone(chunks, threadOf(ownWorkers), ownWorkers, sendInSlices,
                             "Could not pass requests on to be run (std::bad_alloc): closing the connection");
}

// A reply of 4 KiB its client has not read is kept in a chunk of the
// connection's memory, taken on the main thread: refused, the connection is
// closed with one error line, and the main thread goes on.
TEST_F(ControlProtocolHandlerTest, MemoryRefusedForAReplyClosesTheConnectionAloneWithOneLine)
{
    smallRepliesLeftUnread();
    TestSupport::RefusingChunks chunks;
    expectRefusalClosesAlone(
        chunks, mainThread.get_id(), pool, [this](EchoHandler& connection) { feed(connection, extractionRequests(20)); },
        "Could not hold a reply of ");
}

// A failure nothing foresees as a request runs on the main thread (here the
// memory for its reply failing otherwise than by a refusal) closes its
// connection alone, with one error line, and never reaches the frame loop.
TEST_F(ControlProtocolHandlerTest, AnyFailureAsARequestRunsClosesItsConnectionAlone)
{
    smallRepliesLeftUnread();
    TestSupport::RefusingChunks chunks;
    expectRefusalClosesAlone(
        chunks, mainThread.get_id(), pool, [this](EchoHandler& connection) { feed(connection, extractionRequests(20)); },
        "Could not run a request (no mapping for a chunk): closing the connection", "no mapping for a chunk");
}

// A client that leaves one request of each chunk waiting while the others,
// malformed, are freed, keeps those chunks mapped around the free blocks;
// doing so with one size after another, it would make its connection map
// far more than it may hold. What the connection's memory keeps free past
// its allowance counts against the hold: the connection is held instead.
TEST_F(ControlProtocolHandlerTest, FreeBlocksKeptMappedByLiveOnesCountAgainstTheHold)
{
    FIFOScheduler ownScheduler;
    ThreadsPool ownWorkers;
    ASSERT_TRUE(ownWorkers.init(1, &ownScheduler));
    constexpr uint64_t hold = 2u << 20;
    EchoHandler connection(&ownWorkers, &engine, ControlProtocolHandler::maxQueuedBytes,
                           ControlProtocolHandler::maxUnreadReplyBytes, nullptr, hold);
    // The valid requests wait for the main thread.
    pauseMainThread = true;
    uint64_t datetime = 0;
    // Six chunks of each size at a time, within the hold.
    for (const size_t padding : {3000u, 4000u, 6000u, 12000u, 20000u, 40000u}) {
        SCOPED_TRACE(padding);
        const size_t size = setCurrentDatetime(1, padding).size();
        const uint64_t perChunk = (ConnectionMemory::chunkBytes - 64) / ConnectionMemory::blockBytes(size);
        const std::vector<uint8_t> bad = framed(std::vector<uint8_t>(size, 0xFF));
        std::vector<uint8_t> stream;
        for (int chunk = 0; chunk < 6; ++chunk) {
            const std::vector<uint8_t> good = framed(setCurrentDatetime(++datetime, padding));
            stream.insert(stream.end(), good.begin(), good.end());
            for (uint64_t k = 1; k < perChunk; ++k)
                stream.insert(stream.end(), bad.begin(), bad.end());
        }
        // All taken in before the job frees any.
        std::promise<void> gate;
        Job held("gate", [future = gate.get_future().share()](const std::string&) { future.wait(); });
        std::string id;
        ASSERT_TRUE(ownWorkers.addJob(held, id));
        const int taken = feed(connection, stream);
        gate.set_value();
        const size_t malformed = static_cast<size_t>(taken) - (static_cast<size_t>(taken) + perChunk - 1) / perChunk;
        const std::string checked = "Malformed request of " + std::to_string(size) + " bytes";
        ASSERT_TRUE(waitUntil([&] { return log.countStartingWith(checked) == malformed; }));
        if (connection.holdsInput())
            break;
    }
    EXPECT_TRUE(connection.holdsInput());
    // Within its hold and the allowance, but for the part of each chunk not
    // cut into yet.
    EXPECT_LE(connection.memoryMapped(), hold + ControlProtocolHandler::keptAllowance + (1u << 20));
}

TEST_F(ControlProtocolHandlerTest, ALargeMessageIsUnmappedByTheGiveBackWhereverItIsDropped)
{
    // It outlives the connection, and keeps no mapping for the next message.
    MemoryGiveBack giveBack({}, GiveBackSchedule::threshold, 0);
    RequestBudget budget;
    auto connection = std::make_unique<EchoHandler>(&pool, &engine, ControlProtocolHandler::maxQueuedBytes,
                                                    ControlProtocolHandler::maxUnreadReplyBytes, &budget,
                                                    ControlProtocolHandler::maxHeldBytes, &giveBack);
    // Run, then dropped on the main thread.
    EXPECT_EQ(feed(*connection, framed(setCurrentDatetime(1, 256u << 10))), 1);
    EXPECT_EQ(nextDatetime(), 1);
    ASSERT_TRUE(waitUntil([&] { return giveBack.unmapped() == 1; }));
    // Cut short as its client leaves, dropped on the reading thread.
    const std::vector<uint8_t> cut = framed(setCurrentDatetime(2, 256u << 10));
    EXPECT_EQ(offer(*connection, cut, 0, cut.size() / 2), cut.size() / 2);
    connection->detach([] {});
    ASSERT_TRUE(waitUntil([&] { return giveBack.unmapped() == 2; }));
    EXPECT_EQ(connection->executed(), (std::vector<uint64_t>{1}));
    connection.reset();
    EXPECT_EQ(budget.held(), 0u);
}

TEST_F(ControlProtocolHandlerTest, ADroppedConnectionsRequestsInMappingsOfTheirOwnGoBackWhenTheRestIsLeftInItsMemory)
{
    // It keeps the mappings given back for the next messages, for as long as
    // the test takes, and its thread is busy with a trim until the
    // connection is gone.
    TestSupport::HeldTrim trim;
    MemoryGiveBack giveBack([&trim] { trim(); }, GiveBackSchedule::threshold, MemoryGiveBack::keptMappings, 1h);
    TestSupport::TrimRelease guard{trim};
    giveBack.closed(GiveBackSchedule::threshold);
    ASSERT_TRUE(trim.waitStarted());

    RequestBudget budget;
    auto connection = std::make_unique<EchoHandler>(&pool, &engine, ControlProtocolHandler::maxQueuedBytes,
                                                    ControlProtocolHandler::maxUnreadReplyBytes, &budget,
                                                    ControlProtocolHandler::maxHeldBytes, &giveBack);
    // Requests wait for the main thread: small ones in the connection's
    // memory, and one that grew in a mapping of its own.
    pauseMainThread = true;
    std::vector<uint8_t> stream;
    for (uint64_t k = 1; k <= 5; ++k)
        stream = joined(stream, framed(setCurrentDatetime(k, k == 4 ? 256u << 10 : 100)));
    EXPECT_EQ(feed(*connection, stream), 5);
    settle(pool);

    // Dropped, and the connection gone: the small ones are left in its
    // memory, which goes whole, but the mapping goes back on its own.
    connection->abandon();
    EXPECT_EQ(budget.held(), 0u);
    pauseMainThread = false;
    connection.reset();
    EXPECT_EQ(giveBack.kept(), 0u);
    trim.release();
    ASSERT_TRUE(waitUntil([&] { return giveBack.dropped() > 0 && giveBack.freed() == giveBack.dropped(); }));
    EXPECT_GE(giveBack.kept(), 256u << 10);
}

TEST_F(ControlProtocolHandlerTest, AMessageTakesOfTheKeptMappingsNoMoreThanItIsCountedAt)
{
    constexpr uint64_t MiB = 1ull << 20;
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    constexpr uint64_t keptLength = 31 * MiB;
    struct Case {
        const char* what;
        uint64_t size; // as its header announces
        uint64_t sent; // of its bytes so far
        uint64_t holdLimit;
        bool takesKept;
    };
    const std::vector<Case> cases = {
        {"a request of 64 KiB and a byte", (64u << 10) + 1, 64u << 10, ControlProtocolHandler::maxHeldBytes, false},
        {"a header of 31 MiB", keptLength - 100, 0, ControlProtocolHandler::maxHeldBytes, true},
        {"20 MiB halfway", 20 * MiB, 10 * MiB, ControlProtocolHandler::maxHeldBytes, true},
        {"20 MiB past its connection's room", 20 * MiB, MiB, 16 * MiB, false},
        {"a header of 48 MiB", 48 * MiB, 0, ControlProtocolHandler::maxHeldBytes, false},
    };
    const std::vector<uint8_t> body(20 * MiB, 0xAB);
    for (const Case& one : cases) {
        // Outlives the connection, and keeps what it is given for as long
        // as the test takes: here a mapping a message of 31 MiB left.
        MemoryGiveBack giveBack({}, GiveBackSchedule::threshold, MemoryGiveBack::keptMappings, std::chrono::hours(1));
        void* kept = ::mmap(nullptr, keptLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(kept, MAP_FAILED);
        giveBack.release({kept, keptLength});
        ASSERT_EQ(giveBack.kept(), keptLength);
        RequestBudget budget;
        EchoHandler connection(&pool, &engine, ControlProtocolHandler::maxQueuedBytes,
                               ControlProtocolHandler::maxUnreadReplyBytes, &budget, one.holdLimit, &giveBack);

        std::vector<uint8_t> wire(8);
        for (int i = 7, shift = 0; i >= 0; --i, shift += 8)
            wire[i] = static_cast<uint8_t>(one.size >> shift);
        wire.insert(wire.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(one.sent));
        EXPECT_EQ(offer(connection, wire, 0, wire.size()), wire.size()) << one.what;
        const uint64_t taken = keptLength - giveBack.kept();
        EXPECT_EQ(taken > 0, one.takesKept) << one.what;
        // Rounded up to whole pages, as any mapping.
        EXPECT_LE(taken, connection.heldBytes() + page) << one.what;
        EXPECT_EQ(connection.heldBytes(), budget.held()) << one.what;
    }
}

TEST_F(ControlProtocolHandlerTest, AMessagePastItsConnectionsRoomTakesTheLargePlaceOneAtATime)
{
    pauseMainThread = true;
    RequestBudget budget;
    constexpr uint64_t room = 64u << 10;
    auto connection = [&] { return connectionOn(budget, room); };
    const std::vector<uint8_t> first = framed(setCurrentDatetime(1, 256u << 10));
    const std::vector<uint8_t> second = framed(setCurrentDatetime(2, 256u << 10));
    std::unique_ptr<EchoHandler> a = connection();
    std::unique_ptr<EchoHandler> b = connection();

    // Both past their room halfway: the first goes on, the second waits.
    EXPECT_EQ(offer(*a, first, 0, 100u << 10), 100u << 10);
    EXPECT_EQ(a->largePlace(), IProtocolHandler::LargePlace::has);
    const uint64_t bTook = offer(*b, second, 0, 100u << 10);
    EXPECT_LT(bTook, 100u << 10);
    EXPECT_TRUE(b->holdsInput());
    EXPECT_FALSE(b->mayResume());

    // The large place is the first's until its request has run.
    EXPECT_EQ(offer(*a, first, 100u << 10, first.size()), first.size());
    EXPECT_FALSE(b->mayResume());
    pauseMainThread = false;
    EXPECT_EQ(nextDatetime(), 1);
    ASSERT_TRUE(waitUntil([&] { return b->mayResume(); }));
    EXPECT_EQ(offer(*b, second, bTook, second.size()), second.size());
    EXPECT_EQ(nextDatetime(), 2);
    // Its request has run and given the place back.
    ASSERT_TRUE(waitUntil([&] { return budget.largeFree(); }));

    // A connection with a request of its own still waiting cannot go past
    // its room, even with the large place free.
    pauseMainThread = true;
    std::unique_ptr<EchoHandler> c = connection();
    const std::vector<uint8_t> third = joined(framed(setCurrentDatetime(3)), framed(setCurrentDatetime(4, 256u << 10)));
    const uint64_t cTook = offer(*c, third, 0, third.size());
    EXPECT_LT(cTook, third.size());
    EXPECT_TRUE(c->holdsInput());
    EXPECT_TRUE(largePlaceFree(budget));
    EXPECT_FALSE(c->mayResume());
    pauseMainThread = false;
    EXPECT_EQ(nextDatetime(), 3);
    ASSERT_TRUE(waitUntil([&] { return c->mayResume(); }));
    EXPECT_EQ(offer(*c, third, cTook, third.size()), third.size());
    EXPECT_EQ(nextDatetime(), 4);
    EXPECT_EQ(a->executed(), (std::vector<uint64_t>{1}));
    EXPECT_EQ(b->executed(), (std::vector<uint64_t>{2}));
    EXPECT_EQ(c->executed(), (std::vector<uint64_t>{3, 4}));
    ASSERT_TRUE(waitUntil([&] { return budget.held() == 0 && largePlaceFree(budget); }));
}

TEST_F(ControlProtocolHandlerTest, TheLargePlaceGoesToTheMessagesInTheOrderTheyCameToWaitForIt)
{
    pauseMainThread = true;
    RequestBudget budget;
    constexpr uint64_t room = 64u << 10;
    auto connection = [&] { return connectionOn(budget, room); };
    std::vector<std::vector<uint8_t>> messages;
    std::vector<std::unique_ptr<EchoHandler>> connections;
    std::vector<uint64_t> took;
    for (uint64_t k = 0; k < 4; ++k) {
        messages.push_back(framed(setCurrentDatetime(k + 1, 256u << 10)));
        connections.push_back(connection());
    }
    // The first has the place; the second and the third wait for it, in
    // that order; the third leaves the line.
    for (size_t k = 0; k < 3; ++k)
        took.push_back(offer(*connections[k], messages[k], 0, 100u << 10));
    EXPECT_EQ(took[0], 100u << 10);
    EXPECT_TRUE(connections[1]->holdsInput());
    EXPECT_TRUE(connections[2]->holdsInput());
    EXPECT_EQ(connections[1]->largePlace(), IProtocolHandler::LargePlace::waits);
    connections[2].reset();

    // The place comes free while the second is not read: the fourth, coming
    // then, waits behind it.
    EXPECT_EQ(offer(*connections[0], messages[0], took[0], messages[0].size()), messages[0].size());
    pauseMainThread = false;
    EXPECT_EQ(nextDatetime(), 1);
    // Its request has run and given the place back.
    ASSERT_TRUE(waitUntil([&] { return budget.largeFree(); }));
    pauseMainThread = true;
    took.push_back(offer(*connections[3], messages[3], 0, 100u << 10));
    EXPECT_LT(took[3], 100u << 10);
    EXPECT_TRUE(budget.largeFree());
    EXPECT_FALSE(connections[3]->mayResume());
    EXPECT_TRUE(connections[1]->mayResume());
    EXPECT_EQ(offer(*connections[1], messages[1], took[1], messages[1].size()), messages[1].size());
    EXPECT_FALSE(connections[3]->mayResume());
    pauseMainThread = false;
    EXPECT_EQ(nextDatetime(), 2);
    ASSERT_TRUE(waitUntil([&] { return connections[3]->mayResume(); }));
    EXPECT_EQ(offer(*connections[3], messages[3], took[3], messages[3].size()), messages[3].size());
    EXPECT_EQ(nextDatetime(), 4);
    ASSERT_TRUE(waitUntil([&] { return budget.held() == 0 && largePlaceFree(budget); }));
}

TEST_F(ControlProtocolHandlerTest, WhatAClientThatDoesNotReadLeavesStaysWithinItsConnectionsLimit)
{
    // Small requests with replies of 4 KiB.
    smallRepliesLeftUnread();
    constexpr uint64_t limit = 64u << 10;
    auto requests = extractionRequests;

    // Replies alone first, on a connection of their own: a few requests, all
    // run, whose replies wait. Their count is no less than the memory they
    // hold.
    {
        FIFOScheduler ownScheduler;
        ThreadsPool ownWorkers;
        ASSERT_TRUE(ownWorkers.init(1, &ownScheduler));
        EchoHandler replying(&ownWorkers, &engine, ControlProtocolHandler::maxQueuedBytes, limit / 2, nullptr, limit);
        EXPECT_EQ(feed(replying, requests(5)), 5);
        ASSERT_TRUE(waitUntil([&] { return countStartingWith(log, "Result ready to be sent") == 5; }));
        EXPECT_GT(replying.unreadReplyBytes(), 0u);
        const auto [held, freed] = heldAndFreed(replying, ownWorkers);
        EXPECT_GT(freed, 0);
        EXPECT_GE(held, static_cast<uint64_t>(freed));
    }

    replaceHandler(std::make_unique<EchoHandler>(&pool, &engine, ControlProtocolHandler::maxQueuedBytes, limit / 2,
                                                 nullptr, limit));
    // Taken until the connection is full; its client then waits.
    const std::vector<uint8_t> wire = requests(2000);
    const uint64_t taken = offer(*handler, wire, 0, wire.size());
    EXPECT_LT(taken, wire.size());
    EXPECT_TRUE(handler->holdsInput());
    // Replies pile up unread until the requests wait for the client.
    ASSERT_TRUE(waitUntil([&] { return countStartingWith(log, "Requests of fd ") == 1; }));
    EXPECT_GT(handler->unreadReplyBytes(), 0u);
    EXPECT_GT(log.count("Execute:getting command"), 0u);
    // Nothing runs from here on. A request that ran as the connection
    // filled counted with its reply for a moment, and room for a request
    // or two may have come back as it went: those fill it again.
    EXPECT_LT(offer(*handler, wire, taken, wire.size()), wire.size());
    EXPECT_TRUE(handler->holdsInput());
    // Requests and replies, as they take memory, within the limit but for
    // the last reply; and so is the memory they hold, which the count is no
    // less than.
    const uint64_t oneReply = 8u << 10;
    EXPECT_LE(handler->heldBytes(), limit + oneReply);
    EXPECT_FALSE(handler->mayResume());
    const auto [held, freed] = heldAndFreed(*handler, pool);
    EXPECT_GT(freed, 0);
    EXPECT_GE(held, static_cast<uint64_t>(freed));
    EXPECT_LE(static_cast<uint64_t>(freed), limit + oneReply);
}

TEST_F(ControlProtocolHandlerTest, RequestsAndTheRepliesThatWaitAreKeptInTheConnectionsOwnMemory)
{
    // The connection's memory goes before its give-back, and that before the
    // chunks it frees.
    TestSupport::WatchedChunks chunks;
    MemoryGiveBack giveBack;
    EchoHandler connection(&pool, &engine, ControlProtocolHandler::maxQueuedBytes,
                           ControlProtocolHandler::maxUnreadReplyBytes, nullptr, 1u << 20, &giveBack, &chunks);

    // Requests of about 2 KB waiting for the main thread: each in a block of
    // the connection's memory.
    pauseMainThread = true;
    std::vector<uint8_t> stream;
    for (uint64_t k = 1; k <= 100; ++k)
        stream = joined(stream, framed(setCurrentDatetime(k, 2000)));
    EXPECT_EQ(feed(connection, stream), 100);
    ASSERT_TRUE(waitUntil([&] { return engine.mainThreadQueue.scheduled() > 0; }));
    const uint64_t requestBlock = ConnectionMemory::blockBytes(framed(setCurrentDatetime(1, 2000)).size() - 8);
    EXPECT_GE(connection.memoryInUse(), 100 * requestBlock);
    EXPECT_GE(chunks.live(), connection.memoryInUse());
    pauseMainThread = false;
    for (int64_t k = 1; k <= 100; ++k)
        ASSERT_EQ(nextDatetime(), k);
    ASSERT_TRUE(waitUntil([&] { return connection.memoryInUse() < requestBlock; }));

    // Replies of 4 KiB left unread: each waits in a block of it too.
    smallRepliesLeftUnread();
    EXPECT_EQ(feed(connection, extractionRequests(50)), 50);
    ASSERT_TRUE(waitUntil([&] { return countStartingWith(log, "Result ready to be sent") == 150; }));
    settle(pool);
    const uint64_t waiting = connection.unreadReplyBytes() / (4u << 10);
    ASSERT_GT(waiting, 10u);
    EXPECT_GE(connection.memoryInUse(), waiting * ConnectionMemory::blockBytes(4u << 10));
}

TEST_F(ControlProtocolHandlerTest, ADroppedConnectionsMemoryGoesOnTheGiveBacksThreadAfterWhatItHeld)
{
    // Small requests with replies of 4 KiB, which a client leaves unread:
    // each takes more than its record, so that so many fill the hold
    // whatever has run meanwhile (each reply takes more than its request,
    // and the socket takes a couple of them at most).
    smallRepliesLeftUnread();
    constexpr uint64_t limit = 256u << 10;
    const int count = static_cast<int>(2 * limit / ControlProtocolHandler::messageOverhead);
    const std::vector<uint8_t> requests = extractionRequests(count);

    // The give-back's thread is busy with a trim meanwhile.
    TestSupport::WatchedChunks chunks;
    TestSupport::HeldTrim trim;
    MemoryGiveBack giveBack([&trim] { trim(); }, 1, 0);
    TestSupport::TrimRelease guard{trim};
    giveBack.closed(1);
    ASSERT_TRUE(trim.waitStarted());

    FIFOScheduler ownScheduler;
    ThreadsPool ownWorkers;
    ASSERT_TRUE(ownWorkers.init(1, &ownScheduler));
    auto dropped = std::make_unique<EchoHandler>(&ownWorkers, &engine, ControlProtocolHandler::maxQueuedBytes,
                                                 limit / 2, nullptr, limit, &giveBack, &chunks);
    EXPECT_LT(feed(*dropped, requests), count);
    // Its requests wait for its client to read the replies.
    ASSERT_TRUE(waitUntil([&] { return countStartingWith(log, "Requests of fd ") == 1; }));
    settle(ownWorkers);
    const uint64_t inUse = dropped->memoryInUse();
    const uint64_t mapped = chunks.live();
    EXPECT_GT(inUse, dropped->heldBytes() / 2);

    // Its requests and its replies are handed over whole; the connection
    // goes, and nothing of its memory is freed until the give-back's thread
    // is free. (The empty queues it is left with take blocks of that memory,
    // which may map one chunk more.)
    dropped->abandon();
    EXPECT_EQ(giveBack.dropped(), 2u);
    EXPECT_GE(dropped->memoryInUse(), inUse);
    dropped.reset();
    EXPECT_EQ(giveBack.freed(), 0u);
    EXPECT_GE(chunks.live(), mapped);

    // There the requests and replies are freed, and then the memory, which
    // the last of them held, is unmapped whole.
    trim.release();
    ASSERT_TRUE(waitUntil([&] { return giveBack.freed() == 3; }));
    EXPECT_EQ(giveBack.dropped(), 3u);
    EXPECT_EQ(chunks.live(), 0u);
    const std::vector<std::thread::id> freeing = chunks.freeingThreads();
    ASSERT_FALSE(freeing.empty());
    for (const std::thread::id thread : freeing)
        EXPECT_NE(thread, std::this_thread::get_id());
}

// A connection goes as the main thread drains, its requests waiting there:
// what it runs them through goes after it, and is reached by nothing once
// the connection has gone. (A class derived from the handler would go
// first, and the main thread would run the requests into it half destroyed.)
TEST_F(ControlProtocolHandlerTest, NothingReachesWhatAConnectionRanItsRequestsThroughOnceItHasGone)
{
    pauseMainThread = true;
    auto connection = std::make_unique<EchoHandler>(&pool, &engine);
    EXPECT_EQ(feed(*connection, joined(framed(setCurrentDatetime(1)), framed(setCurrentDatetime(2)))), 2);
    ASSERT_TRUE(waitUntil([&] { return engine.mainThreadQueue.scheduled() > 0; }));

    // As its echo starts to go, the main thread drains twice.
    std::atomic<bool> going{false};
    std::atomic<int> reached{0};
    connection->onDatetime = [&](uint64_t) {
        if (going)
            ++reached;
    };
    connection->whenGoing = [&] {
        going = true;
        pauseMainThread = false;
        const uint64_t turns = mainThreadTurns;
        EXPECT_TRUE(waitUntil([&] { return mainThreadTurns >= turns + 2; }));
    };
    connection.reset();
    EXPECT_EQ(reached, 0);
    EXPECT_TRUE(nothingToRead());
}
