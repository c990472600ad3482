#include "protocol/ReplyOutbox.h"

#include "protocol/ConnectionMemory.h"
#include "protocol/MemoryGiveBack.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <sys/socket.h>
#include <sys/uio.h>

namespace Vorlanex {

namespace {

constexpr uint64_t headerSize = 8;
// Replies written by one system call at most (two parts each).
constexpr size_t maxParts = 64;

} // namespace

ReplyOutbox::ReplyOutbox(MemoryGiveBack* giveBack, std::shared_ptr<ConnectionMemory> memory)
    : _giveBack(giveBack), _memory(std::move(memory)),
      _replies(_memory != nullptr ? static_cast<std::pmr::memory_resource*>(_memory.get())
                                  : std::pmr::get_default_resource())
{
}

void ReplyOutbox::Release::operator()(uint8_t* memory) const noexcept
{
    if (from != nullptr)
        from->deallocate(memory, bytes, 1);
    else
        delete[] memory;
}

bool ReplyOutbox::post(int fd, flatbuffers::FlatBufferBuilder& builder)
{
    Reply queued;
    size_t allocated = 0;
    size_t offset = 0;
    // The builder fills its buffer from the end: the reply is its last bytes.
    queued.memory.reset(builder.ReleaseRaw(allocated, offset));
    queued.allocated = allocated;
    queued.data = queued.memory.get() + offset;
    queued.size = allocated - offset;
    return queue(fd, std::move(queued));
}

bool ReplyOutbox::post(int fd, const uint8_t* data, uint64_t size)
{
    Reply queued;
    queued.data = data;
    queued.size = size;
    // Copied where it would wait.
    try {
        copyBytes(queued, _memory != nullptr && size <= ConnectionMemory::largestBlock);
    } catch (const std::bad_alloc&) {
        std::lock_guard lock(_mutex);
        refuseLocked(fd);
        return false;
    }
    return queue(fd, std::move(queued));
}

bool ReplyOutbox::queue(int fd, Reply reply)
{
    for (uint64_t i = 0; i < headerSize; ++i)
        reply.header[i] = static_cast<uint8_t>(reply.size >> (8 * i));
    std::lock_guard lock(_mutex);
    if (_closed || _failed)
        return false;
    try {
        // Its record first: refused, nothing has changed yet.
        _replies.push_back(std::move(reply));
        _pending += headerSize + _replies.back().size;
        _held += cost(_replies.back());
        if (!flushLocked(fd))
            return false;
        // What the socket did not take waits: at its own size.
        if (!_replies.empty())
            compactLocked(_replies.back());
    } catch (const std::bad_alloc&) {
        refuseLocked(fd);
        return false;
    }
    return true;
}

void ReplyOutbox::compactLocked(Reply& reply)
{
    // In the connection's memory already.
    if (reply.memory.get_deleter().from != nullptr)
        return;
    const bool small = _memory != nullptr && reply.size <= ConnectionMemory::largestBlock;
    if (!small && reply.allocated <= 2 * reply.size + replyOverhead)
        return;
    const uint64_t allocated = reply.allocated;
    copyBytes(reply, small);
    _held = _held - allocated + reply.allocated;
}

void ReplyOutbox::copyBytes(Reply& reply, bool inPool)
{
    std::unique_ptr<uint8_t[], Release> memory;
    if (inPool) {
        // The pool's block for it, counted whole.
        const uint64_t bytes = std::max<uint64_t>(reply.size, 1);
        memory = {static_cast<uint8_t*>(_memory->allocate(bytes, 1)), Release{_memory.get(), bytes}};
        reply.allocated = ConnectionMemory::blockBytes(bytes);
    } else {
        memory.reset(new uint8_t[reply.size]);
        reply.allocated = reply.size;
    }
    if (reply.size > 0)
        std::memcpy(memory.get(), reply.data, reply.size);
    reply.memory = std::move(memory);
    reply.data = reply.memory.get();
}

bool ReplyOutbox::flush(int fd)
{
    std::lock_guard lock(_mutex);
    return flushLocked(fd);
}

bool ReplyOutbox::flushLocked(int fd)
{
    while (!_replies.empty()) {
        iovec parts[maxParts];
        size_t count = 0;
        uint64_t done = _sentOfFront;
        for (auto reply = _replies.begin(); reply != _replies.end() && count + 2 <= maxParts; ++reply) {
            if (done < headerSize)
                parts[count++] = {reply->header + done, static_cast<size_t>(headerSize - done)};
            const uint64_t bodyDone = done > headerSize ? done - headerSize : 0;
            if (reply->size > bodyDone)
                parts[count++] = {const_cast<uint8_t*>(reply->data + bodyDone),
                                  static_cast<size_t>(reply->size - bodyDone)};
            done = 0;
        }
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = count;
        ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            // Full: the rest goes when the socket reports room.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return true;
            failLocked(fd);
            return false;
        }
        _lastSent = Clock::now().time_since_epoch().count();
        _pending -= static_cast<uint64_t>(sent);
        auto left = static_cast<uint64_t>(sent);
        while (left > 0) {
            const uint64_t rest = headerSize + _replies.front().size - _sentOfFront;
            if (left < rest) {
                _sentOfFront += left;
                break;
            }
            left -= rest;
            _sentOfFront = 0;
            _held -= cost(_replies.front());
            _replies.pop_front();
        }
    }
    return true;
}

void ReplyOutbox::failLocked(int fd)
{
    _failed = true;
    dropAllLocked();
    // Part of a reply may be on the wire: whatever followed would be read as
    // its rest. Shutting down tells the peer and wakes the sockets monitor.
    ::shutdown(fd, SHUT_RDWR);
}

void ReplyOutbox::refuseLocked(int fd)
{
    // A reply its client is owed cannot be kept: the connection's framing
    // is lost as much as if the socket had failed.
    _refused = true;
    failLocked(fd);
}

void ReplyOutbox::close()
{
    std::lock_guard lock(_mutex);
    _closed = true;
    dropAllLocked();
}

void ReplyOutbox::dropAllLocked()
{
    // A client that never read may leave a hundred thousand of them.
    if (_giveBack != nullptr)
        _giveBack->drop(_replies, &ReplyOutbox::cost, _memory, &ReplyOutbox::heldApart);
    _replies.clear();
    _sentOfFront = 0;
    _pending = 0;
    _held = 0;
}

} // namespace Vorlanex
