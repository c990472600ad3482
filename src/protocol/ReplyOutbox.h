#pragma once

#include <flatbuffers/flatbuffers.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <memory_resource>
#include <mutex>

namespace Vorlanex {

class ConnectionMemory;
class MemoryGiveBack;

// The replies of one connection on their way out, each as an 8-byte
// little-endian length followed by its bytes. A reply goes out as far as the
// socket takes it at once; the rest waits here, in order, until the socket
// reports room again (flush). Nothing here ever waits for the peer, so a
// client that does not read holds up no thread, only its own replies.
class ReplyOutbox {
public:
    using Clock = std::chrono::steady_clock;

    // The replies left when the connection goes are freed on giveBack's
    // thread (none: by the thread that drops them); it must outlive the
    // outbox. A small reply that waits, and the records of those that wait,
    // are kept in the connection's memory (none: the heap).
    explicit ReplyOutbox(MemoryGiveBack* giveBack = nullptr, std::shared_ptr<ConnectionMemory> memory = nullptr);
    ReplyOutbox(const ReplyOutbox&) = delete;
    ReplyOutbox& operator=(const ReplyOutbox&) = delete;

    // Queues the reply finished in builder, taking its memory without a copy,
    // and sends what the socket takes. False when the socket failed (now or
    // before), the outbox is closed, or the reply could not be kept for want
    // of memory (refused: the outbox then fails as for a socket that did).
    // The builder is empty afterwards.
    bool post(int fd, flatbuffers::FlatBufferBuilder& builder);
    // The same for bytes that stay the caller's: they are copied.
    bool post(int fd, const uint8_t* data, uint64_t size);
    // Sends what waits, as far as the socket takes it. False when the socket
    // failed: what waited is dropped and the socket is shut down, so that
    // the peer does not read a cut reply's rest as the next one.
    bool flush(int fd);
    // Drops what waits and refuses later replies (the connection is gone).
    void close();

    // Bytes queued and not yet taken by the socket.
    uint64_t pending() const { return _pending.load(); }
    // What the replies waiting take in memory: each one's allocation and its
    // record. Read under the lock, so that a reply being queued is seen
    // after the socket took what it could, never at its builder's size.
    uint64_t held() const
    {
        std::lock_guard lock(_mutex);
        return _held;
    }
    bool failed() const { return _failed.load(); }
    // Whether it failed for want of memory to keep a reply.
    bool refused() const { return _refused.load(); }
    // When the socket last took bytes (construction counts as such).
    Clock::time_point lastSent() const { return Clock::time_point(Clock::duration(_lastSent.load())); }

private:
    // Frees a reply's memory where it came from: the connection's memory, or
    // the heap (a builder's, or a copy) when from is null.
    // No member initialisers: a unique_ptr value-initialises it to null.
    struct Release {
        std::pmr::memory_resource* from;
        uint64_t bytes;
        void operator()(uint8_t* memory) const noexcept;
    };
    struct Reply {
        uint8_t header[8]{}; // written when queued; zero until then, so that moving a reply reads no garbage
        std::unique_ptr<uint8_t[], Release> memory;
        uint64_t allocated = 0; // bytes of memory
        const uint8_t* data = nullptr; // the reply's bytes, inside memory
        uint64_t size = 0;
    };
    // What a waiting reply takes beyond its allocation: its record in the
    // queue, and the allocator's header and rounding.
    static constexpr uint64_t replyOverhead = sizeof(Reply) + 32;

    static uint64_t cost(const Reply& reply) { return reply.allocated + replyOverhead; }
    // Whether a reply dropped holds memory apart from the connection's,
    // which is unmapped whole.
    static bool heldApart(const Reply& reply) { return reply.memory && reply.memory.get_deleter().from == nullptr; }
    bool queue(int fd, Reply reply);
    bool flushLocked(int fd);
    // A small reply that waits moves into the connection's memory; a large
    // one keeps no more memory than its bytes when its allocation is much
    // larger.
    void compactLocked(Reply& reply);
    // Reply's bytes copied into the connection's memory (inPool) or the heap.
    void copyBytes(Reply& reply, bool inPool);
    void failLocked(int fd);
    void refuseLocked(int fd);
    void dropAllLocked();

    MemoryGiveBack* const _giveBack;
    const std::shared_ptr<ConnectionMemory> _memory; // goes after the replies
    mutable std::mutex _mutex;
    std::pmr::deque<Reply> _replies;
    uint64_t _sentOfFront = 0; // bytes of the front reply, header included, already sent
    bool _closed = false;
    std::atomic<uint64_t> _pending{0};
    uint64_t _held = 0;
    std::atomic<bool> _failed{false};
    std::atomic<bool> _refused{false};
    std::atomic<Clock::rep> _lastSent{Clock::now().time_since_epoch().count()};
};

} // namespace Vorlanex
