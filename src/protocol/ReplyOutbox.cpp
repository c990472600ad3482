#include "protocol/ReplyOutbox.h"

#include "protocol/MemoryGiveBack.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/uio.h>

namespace Vorlanex {

namespace {

constexpr uint64_t headerSize = 8;
// Replies written by one system call at most (two parts each).
constexpr size_t maxParts = 64;

} // namespace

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
    queued.memory = std::make_unique_for_overwrite<uint8_t[]>(size);
    if (size > 0)
        std::memcpy(queued.memory.get(), data, size);
    queued.allocated = size;
    queued.data = queued.memory.get();
    queued.size = size;
    return queue(fd, std::move(queued));
}

bool ReplyOutbox::queue(int fd, Reply reply)
{
    for (uint64_t i = 0; i < headerSize; ++i)
        reply.header[i] = static_cast<uint8_t>(reply.size >> (8 * i));
    std::lock_guard lock(_mutex);
    if (_closed || _failed)
        return false;
    _pending += headerSize + reply.size;
    _held += cost(reply);
    _replies.push_back(std::move(reply));
    if (!flushLocked(fd))
        return false;
    // What the socket did not take waits: at its own size.
    if (!_replies.empty())
        compactLocked(_replies.back());
    return true;
}

void ReplyOutbox::compactLocked(Reply& reply)
{
    if (reply.allocated <= 2 * reply.size + replyOverhead)
        return;
    auto memory = std::make_unique_for_overwrite<uint8_t[]>(reply.size);
    std::memcpy(memory.get(), reply.data, reply.size);
    _held -= reply.allocated - reply.size;
    reply.memory = std::move(memory);
    reply.allocated = reply.size;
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
        _giveBack->drop(_replies, &ReplyOutbox::cost);
    _replies.clear();
    _sentOfFront = 0;
    _pending = 0;
    _held = 0;
}

} // namespace Vorlanex
