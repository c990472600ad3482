#include "runtime/BlockPool.h"

#include "runtime/Log.h"

#include <malloc.h>
#include <sanitizer/asan_interface.h>

#include <cstdlib>
#include <utility>

namespace Vorlanex {

namespace {

const std::string kSource{"Block pool"};

// Every block freed together, so that the allocator hands back to the system
// the heap pages of those it had kept below its mapping threshold.
void giveMemoryBack()
{
    malloc_trim(0);
}

} // namespace

BlockPool::BlockPool(const Limits& limits) : _limits(limits) {}

BlockPool::~BlockPool()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _timerWake.notify_all();
    if (_timer.joinable())
        _timer.join();
    for (Held& held : _held)
        destroy(held.block);
}

BlockPool::Block BlockPool::create(size_t size)
{
    auto* data = static_cast<uint8_t*>(std::malloc(size));
    if (data == nullptr)
        return {};
    std::lock_guard lock(_mutex);
    ++_counts.created;
    return {data, size};
}

void BlockPool::destroy(Block block)
{
    ASAN_UNPOISON_MEMORY_REGION(block.data, block.size);
    std::free(block.data);
}

BlockPool::Block BlockPool::take(size_t size)
{
    if (size >= _limits.smallest) {
        std::unique_lock lock(_mutex);
        auto best = _held.end();
        for (auto held = _held.begin(); held != _held.end(); ++held) {
            const size_t candidate = held->block.size;
            // A block far larger than asked would hold its memory away from
            // the request it was made for.
            if (candidate >= size && candidate / 2 <= size && (best == _held.end() || candidate < best->block.size))
                best = held;
        }
        if (best != _held.end()) {
            Block block = best->block;
            _held.erase(best);
            ++_counts.reused;
            _counts.heldBytes -= block.size;
            --_counts.heldBlocks;
            lock.unlock();
            // Past what was asked stays out of bounds for the sanitizer.
            ASAN_UNPOISON_MEMORY_REGION(block.data, size);
            return block;
        }
    }
    return create(size);
}

void BlockPool::giveBack(Block block)
{
    if (block.data == nullptr)
        return;
    if (block.size < _limits.smallest || block.size > _limits.heldBytes) {
        {
            std::lock_guard lock(_mutex);
            ++_counts.freed;
        }
        destroy(block);
        return;
    }
    // Held blocks are out of bounds: a reader still holding one is caught.
    ASAN_POISON_MEMORY_REGION(block.data, block.size);
    std::list<Held> over;
    bool wake = false;
    {
        std::lock_guard lock(_mutex);
        // The newest blocks are those of the loads going on: the oldest make room.
        while (!_held.empty() && _counts.heldBytes + block.size > _limits.heldBytes) {
            _counts.heldBytes -= _held.front().block.size;
            --_counts.heldBlocks;
            ++_counts.freed;
            over.splice(over.end(), _held, _held.begin());
        }
        _held.push_back({block, Clock::now()});
        _counts.heldBytes += block.size;
        ++_counts.heldBlocks;
        if (!_timerRunning) {
            // The last timer ended with nothing held: it has let go of the lock for good.
            if (_timer.joinable())
                _timer.join();
            _timerRunning = true;
            _timer = std::thread(&BlockPool::timerLoop, this);
        } else {
            // A block given back is the newest: it never makes a release due
            // sooner than the one the timer sleeps until, so the timer is
            // left asleep unless that changes. Woken at each give-back, it
            // cost a switch to its thread every time a load dropped a buffer.
            wake = _held.front().since + _limits.idleAfter < _timerDue;
        }
    }
    if (wake)
        _timerWake.notify_one();
    for (Held& held : over)
        destroy(held.block);
}

size_t BlockPool::releaseIdle(Clock::time_point now)
{
    std::list<Held> idle;
    {
        std::lock_guard lock(_mutex);
        // Given back in time order, so the idle ones lead.
        while (!_held.empty() && _held.front().since + _limits.idleAfter <= now) {
            _counts.heldBytes -= _held.front().block.size;
            --_counts.heldBlocks;
            ++_counts.freed;
            ++_counts.idleFreed;
            idle.splice(idle.end(), _held, _held.begin());
        }
    }
    size_t bytes = 0;
    for (Held& held : idle) {
        bytes += held.block.size;
        destroy(held.block);
    }
    if (bytes > 0) {
        giveMemoryBack();
        logMessage(LogLevel::debug, kSource, "Gave back {} blocks ({} bytes) that no load took", idle.size(), bytes);
    }
    return bytes;
}

BlockPool::Counts BlockPool::counts() const
{
    std::lock_guard lock(_mutex);
    return _counts;
}

// Runs while blocks are held: an idle program keeps no thread for the pool.
void BlockPool::timerLoop()
{
    std::unique_lock lock(_mutex);
    while (!_stopping && !_held.empty()) {
        ++_counts.timerTurns;
        const Clock::time_point due = _held.front().since + _limits.idleAfter;
        if (Clock::now() < due) {
            _timerDue = due;
            _timerWake.wait_until(lock, due);
            _timerDue = Clock::time_point::min();
            continue;
        }
        lock.unlock();
        releaseIdle(Clock::now());
        lock.lock();
    }
    _timerRunning = false;
}

} // namespace Vorlanex
