#pragma once

#include "protocol/CommandGrunt.h"
#include "protocol/ConnectionMemory.h"
#include "protocol/ILongCommand.h"
#include "protocol/IProtocolHandler.h"
#include "protocol/MessageBuffer.h"
#include "protocol/ReplyOutbox.h"
#include "protocol/RequestBudget.h"
#include "runtime/MainThreadQueue.h"
#include "runtime/MainThreadTurn.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <string>
#include <vector>

namespace Vorlanex {

class Engine;
class MemoryGiveBack;
class ThreadsPool;

// One control connection: cuts its bytes into requests (an 8-byte big-endian
// length, then a Command flatbuffer), checks them on the internal workers,
// runs them on the main thread and writes each reply as an 8-byte
// little-endian length and the reply's bytes.
//
// A connection has at most one job in the pool at a time, which checks its
// requests in the order they came; the main thread then runs them in that
// order, one per turn of the connection, so that they take effect and are
// answered in that order while the other connections take their turns in
// between. The bulk of a long command (a search, a large push) runs on the
// engine's command worker meanwhile, so that frames go on; the connection's
// later requests wait for it. Replies go out as the socket takes them
// (ReplyOutbox): a client that does not read holds up nobody; past a limit of
// unread reply bytes its next requests wait until it reads.
//
// What a connection holds (the message coming in, requests waiting or in
// progress, replies not yet written) is counted at what it takes in memory,
// and kept within its hold limit: past it the connection is not read until
// requests have run or replies have gone. A message is counted as its bytes
// arrive, not as its header announces; one larger than the hold limit is
// taken when it is all the connection holds, through the budget's large
// place. A reply is kept whole however large (its client is owed it): one
// that takes the connection past its limit pauses its requests until the
// client has read it down, so that only one such reply waits at a time.
// Its requests, and the small replies that wait, are kept in memory of the
// connection's own (ConnectionMemory), which goes to the give-back's thread
// with what the connection held once it is dropped. What that memory keeps
// free for the next blocks past an allowance counts against the hold too, so
// that what the connection maps stays within it whatever the order of its
// requests' sizes.
//
// Memory refused on any thread (a request coming in, queued for the main
// thread, a reply kept for its client) closes the connection alone, with one
// error line: nothing of it runs any more, and its job ends as a job.
//
// Final: its turn on the main thread and its job on the workers reach it
// until its destructor has ended them, and a derived class's destructor
// would come first, leaving them a half-destroyed object. Requests run
// through another executor instead (tests).
class ControlProtocolHandler final : public virtual IProtocolHandler, private IMainThreadWork {
public:
    // Below flatbuffers' own 2 GiB limit; a larger announced message breaks the
    // connection before anything is allocated for it.
    static constexpr uint64_t maxMessageSize = 1ull << 30;
    // Requests waiting to run, in bytes: a client sending faster than the
    // frame loop runs them is closed past this. One request is always taken,
    // however large.
    static constexpr uint64_t maxQueuedBytes = 1ull << 30;
    // Memory of the replies the client has not read yet, past which its
    // requests wait.
    static constexpr uint64_t maxUnreadReplyBytes = 16ull << 20;
    // What one connection may hold, in memory, so that the 19 connections
    // the monitor takes hold at most 608 MiB together (and each the part of
    // one reply past it that its client has not read), and never fill the
    // shared budget between them.
    static constexpr uint64_t maxHeldBytes = 32ull << 20;
    // What a request takes beyond its bytes: its record and the allocator's
    // header and rounding.
    static constexpr uint64_t messageOverhead = 96;
    // What its memory may keep free for its next blocks (blocks given back,
    // chunks kept whole) before that counts against its hold: more than an
    // idle connection's records and the message coming in can keep mapped
    // around them, so that only blocks kept mapped by requests and replies
    // that live on count.
    static constexpr uint64_t keptAllowance = 4ull << 20;
    // A message coming in makes a step each time a progressSteps-th of it
    // more has come, and at least progressStep bytes: a large message must
    // bring in proportion, or a drip would keep it (and the large place) for
    // months.
    static constexpr uint64_t progressStep = 4096;
    static constexpr uint64_t progressSteps = 1024;

    // Runs one verified request on the main thread, with the meaning of
    // CommandGrunt::execute.
    using Executor = std::function<const uint8_t*(flatbuffers::FlatBufferBuilder& builder, const uint8_t* message,
                                                  uint64_t& size, bool& ok)>;

    // Every request takes its bytes from budget (the program's shared one by
    // default) as they arrive, until it has run; what the connection held is
    // handed to giveBack (the program's shared one by default), and told to
    // it once the connection goes.
    // Its memory's chunks are the system's mappings, or come from chunks
    // (tests). Its requests run through the engine's commands, or through
    // executor (tests); what that reaches must outlive the handler.
    ControlProtocolHandler(ThreadsPool* workers, Engine* engine, uint64_t queueLimit = maxQueuedBytes,
                           uint64_t unreadLimit = maxUnreadReplyBytes, RequestBudget* budget = nullptr,
                           uint64_t holdLimit = maxHeldBytes, MemoryGiveBack* giveBack = nullptr,
                           std::pmr::memory_resource* chunks = nullptr, Executor executor = nullptr);
    // Drops what is queued and waits for the work in progress (the
    // connection's job, its request on the main thread) to finish.
    ~ControlProtocolHandler() override;
    ControlProtocolHandler(const ControlProtocolHandler&) = delete;
    ControlProtocolHandler& operator=(const ControlProtocolHandler&) = delete;

    bool parseStream(int64_t fd, const uint8_t* data, uint64_t offset, uint64_t count, uint64_t& consumed) override;
    // Queues the reply (copied) and sends what the socket takes now.
    bool sendResult(int64_t fd, const uint8_t* data, uint64_t size) override;
    bool isReady() override { return true; }
    bool broken() const override { return _broken || _refused; }
    bool detach(std::function<void()> whenIdle) override;
    void abandon() override;
    bool writable(int64_t fd) override;
    std::chrono::steady_clock::time_point lastActivity() const override;
    bool holdsInput() const override { return _waitingCost > 0; }
    bool mayResume() override;
    bool pending() const override;
    bool repliesUnread() const override { return _outbox.pending() > 0; }
    bool receiving() const override { return (_receiving || _headerStarted) && _waitingCost == 0; }
    uint64_t progress() const override { return _progress; }
    uint64_t bytesReceived() const override { return _receiving ? _buffer.size() : 0; }
    LargePlace largePlace() const override;
    uint64_t bytesLacking() const override;

    // A reply could not be written or kept: the peer's framing is lost, the
    // connection is shut down and nothing more of it runs.
    bool sendFailed() const { return _outbox.failed(); }
    uint64_t unreadReplyBytes() const { return _outbox.pending(); }
    // What the connection holds now, in memory: requests waiting or in
    // progress, the message coming in, replies not yet written. On the
    // monitor thread.
    uint64_t heldBytes() const;
    // What its blocks take in the connection's memory now, measured, and
    // what that memory maps.
    uint64_t memoryInUse() const { return _memory->inUse(); }
    uint64_t memoryMapped() const { return _memory->mapped(); }

private:
    struct Message {
        int64_t fd = -1;
        MessageBuffer bytes;
        BudgetShare share;
    };
    // A long command whose bulk runs on the engine's command worker, with
    // the request it reads; the worker holds it too, so that it outlives a
    // connection closed meanwhile.
    struct LongRun {
        std::shared_ptr<ConnectionMemory> memory; // the request's, let go last
        Message message;
        std::unique_ptr<ILongCommand> command;
        // Taken by the worker as it starts, or by the connection going away
        // before: whoever takes it first frees the request.
        std::atomic<bool> taken{false};
        std::atomic<bool> worked{false};
        // What its request takes from the budget until freed: its
        // connection's, read by the monitor thread while the worker frees it.
        std::atomic<uint64_t> held{0};

        void freeRequest()
        {
            message.bytes = MessageBuffer();
            message.share.reset();
            held = 0;
        }
    };

    // What a request waiting takes in memory, as its share counted it: its
    // block (or its own mapping) and its record.
    static uint64_t cost(const Message& message)
    {
        return ConnectionMemory::blockBytes(message.bytes.capacity()) + messageOverhead;
    }
    // Whether a request dropped holds anything apart from the connection's
    // memory, which is unmapped whole.
    static bool heldApart(const Message& message)
    {
        return message.bytes.mappedApart() || message.share.bytes() != 0 || message.share.large();
    }
    bool parse(int64_t fd, const uint8_t* data, uint64_t offset, uint64_t count, uint64_t& consumed);
    // Takes cost bytes more for the message coming in: within the
    // connection's hold limit, or past it through the budget's large place
    // when the message is all the connection holds. False when they must
    // wait (the connection is then held); without wait, false when they are
    // not within its room and the budget now, and nothing waits.
    bool admit(uint64_t cost, bool wait = true);
    enum class Room { within, large, none };
    Room roomLocked(uint64_t cost) const;
    // Requests waiting and the one in progress (on the main thread or the
    // command worker): each holds its share until it has run.
    uint64_t requestBytesLocked() const;
    // What the connection's memory keeps free past the allowance.
    uint64_t keptPastAllowance() const;
    bool requestsPendingLocked() const;
    // Whether the connection's requests wait for its client to read.
    bool pausedLocked() const;
    // Counts bytes of the message coming in, in steps.
    void advance(uint64_t bytes);
    // Keeps the most the connection has held at once, what its memory
    // counts for once it has gone; with the message coming in on the
    // monitor thread, without it elsewhere.
    void notePeakLocked(bool withIncoming);
    bool complete(int64_t fd);
    bool submitJob(std::string& id);
    // The job body: checks the connection's waiting messages, in order, a
    // batch at a time, and hands the valid ones to the main thread. Whatever
    // fails, the job ends.
    void executeMessage();
    // One batch; false once the job has ended (notice, if set, is to be
    // called once nothing of the handler is touched) or handed on to a new
    // one.
    bool checkBatch(std::function<void()>& notice);
    // Ends the job that failed, closing the connection; what to call then.
    std::function<void()> jobFailed(const char* why) noexcept;
    bool checked(const Message& message);
    // On the main thread: the connection's next request, in its turn.
    bool runNext() override;
    void run(Message&& message);
    // Hands a long command to the worker, or drops it when the connection is
    // gone; false when no worker takes it.
    bool startLong(const std::shared_ptr<LongRun>& longRun);
    bool submitLong(const std::shared_ptr<LongRun>& longRun, MainThreadQueue* queue);
    void reply(int64_t fd, flatbuffers::FlatBufferBuilder& builder, const uint8_t* result, uint64_t size, bool ok);
    bool scheduleLocked();
    // Something the connection had to hold could not be held: it is closed,
    // its socket shut down so that the sockets monitor sees it go. True the
    // first time only, when the caller says why in one error line.
    bool refuseLocked();
    void refusedReplyLocked(uint64_t size);
    void resetMessage();
    void abandonLocked();
    bool idleLocked() const;
    std::function<void()> idleNoticeLocked();

    MemoryGiveBack* const _giveBack;
    // Let go last: every member below may hold blocks of it.
    const std::shared_ptr<ConnectionMemory> _memory;

    // The message being received; touched on the monitor thread only.
    bool _receiving = false;
    bool _headerStarted = false; // some bytes of the next header are kept
    uint64_t _expectedSize = 0;
    MessageBuffer _buffer;
    BudgetShare _receivingShare;
    uint64_t _waitingCost = 0; // bytes the message waits for to go on
    uint64_t _progress = 0;
    uint64_t _stepBytes = 0; // received since the last step
    bool _broken = false;
    std::atomic<bool> _refused{false}; // refused memory closed it, on any thread
    std::atomic<int64_t> _fd{-1};
    RequestBudget* _budget = nullptr;
    const uint64_t _holdLimit;

    ThreadsPool* _workers = nullptr;
    Engine* _engine = nullptr;
    CommandGrunt _grunt;
    const Executor _executor;
    ReplyOutbox _outbox;
    std::atomic<std::chrono::steady_clock::rep> _lastReceived;
    // Its place in the main thread's turns; ended when the handler goes.
    std::shared_ptr<MainThreadTurn> _turn;

    // Shared between the monitor thread, the connection's job and the main
    // thread. Taken before the outbox's own lock, never after it.
    mutable std::mutex _mutex;
    std::condition_variable _idle;
    std::pmr::deque<Message> _queue; // received, not yet checked
    std::pmr::deque<Message> _ready; // checked, waiting for the main thread
    uint64_t _queuedBytes = 0;  // what those take in memory
    uint64_t _peakHeld = 0;     // the most the connection held at once
    const uint64_t _queueLimit;
    const uint64_t _unreadLimit;
    bool _jobActive = false; // a job of this connection is in the pool or running
    bool _executing = false; // its request runs on the main thread
    uint64_t _runningBytes = 0; // what that request takes in memory
    // Its long command under way: the connection's next requests wait for it.
    std::shared_ptr<LongRun> _longRun;
    bool _paused = false;    // out of the turn until its client reads
    bool _detached = false;
    bool _abandoned = false;
    std::function<void()> _whenIdle;
};

} // namespace Vorlanex
