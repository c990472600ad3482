#include "protocol/MemoryGiveBack.h"

#include "protocol/PiecewiseUnmap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace Vorlanex {

MemoryGiveBack::MemoryGiveBack(std::function<void()> giveBack, uint64_t due, uint64_t kept,
                               std::chrono::milliseconds idle)
    : _giveBack(giveBack ? std::move(giveBack) : [] { ::malloc_trim(0); }), _schedule(due),
      _kept(kept, std::min(kept, keptLargest), idle)
{
}

MemoryGiveBack::~MemoryGiveBack()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    if (_thread.joinable())
        _thread.join();
    _freeing.reset();
    _dropped.clear();
    _batch.unmap();
    PiecewiseUnmap::unmap(_unmapping);
    PiecewiseUnmap::unmap(_kept.takeAll());
}

MemoryGiveBack& MemoryGiveBack::shared()
{
    // Never destroyed: handlers deleted at the very end still tell it. Its
    // thread, once started, waits for work until the process ends.
    static MemoryGiveBack* giveBack = new MemoryGiveBack();
    return *giveBack;
}

void MemoryGiveBack::closed(uint64_t bytes)
{
    // Called from destructors: nothing leaves here.
    try {
        {
            std::lock_guard lock(_mutex);
            if (_stopping)
                return;
            _schedule.closed(bytes, Clock::now());
            ++_closures;
            if (!_schedule.trimAt() || !runningLocked())
                return;
        }
        _wake.notify_all();
    } catch (const std::exception&) {
        // The memory stays with the allocator, which reuses it.
    }
}

void MemoryGiveBack::release(Mapping mapping) noexcept
{
    {
        std::lock_guard lock(_mutex);
        if (_stopping) {
            ::munmap(mapping.address, mapping.length);
            return;
        }
        // Kept only while its thread can give it back once idle.
        if (!runningLocked() || !_kept.keep(mapping, Clock::now()))
            unmapLocked(mapping);
        // The oldest make room.
        for (Mapping oldest = _kept.overflow(); oldest.address != nullptr; oldest = _kept.overflow())
            unmapLocked(oldest);
    }
    _wake.notify_all();
}

MemoryGiveBack::Mapping MemoryGiveBack::reuse(uint64_t wanted) noexcept
{
    std::lock_guard lock(_mutex);
    return _kept.reuse(wanted);
}

bool MemoryGiveBack::keeps(uint64_t wanted) const
{
    std::lock_guard lock(_mutex);
    return _kept.holds(wanted);
}

void MemoryGiveBack::drop(std::unique_ptr<IDroppedMemory> dropped) noexcept
{
    if (dropped == nullptr || dropped->empty())
        return;
    {
        std::lock_guard lock(_mutex);
        if (_stopping || !runningLocked())
            return; // freed here, as it goes
        try {
            _dropped.push_back(std::move(dropped));
        } catch (const std::exception&) {
            return; // no room to note it: freed here
        }
        ++_droppedCount;
    }
    _wake.notify_all();
}

DroppedOwner MemoryGiveBack::heldFor(std::shared_ptr<void> owner)
{
    if (owner == nullptr)
        return nullptr;
    std::lock_guard lock(_mutex);
    // No holder is taken hold of here unless it is handed out: letting one go
    // may let its owner go, which drops its memory here in turn.
    std::erase_if(_owners, [](const Held& held) { return held.holder.expired(); });
    for (const Held& held : _owners) {
        if (held.owner == owner.get()) {
            if (DroppedOwner holder = held.holder.lock())
                return holder;
        }
    }
    const void* address = owner.get();
    auto holder = std::make_shared<const std::shared_ptr<void>>(std::move(owner));
    try {
        _owners.push_back({address, holder});
    } catch (const std::exception&) {
        // Not shared with the queues dropped after it: their items are freed
        // one by one.
    }
    return holder;
}

void MemoryGiveBack::unmapLocked(Mapping mapping) noexcept
{
    try {
        if (runningLocked()) {
            _unmapping.push_back(mapping);
            return;
        }
    } catch (const std::exception&) {
        // No room to note it.
    }
    PiecewiseUnmap::unmap(mapping);
}

bool MemoryGiveBack::runningLocked() noexcept
{
    if (_thread.joinable())
        return true;
    try {
        _thread = std::thread([this] { loop(); });
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

uint64_t MemoryGiveBack::given() const
{
    std::lock_guard lock(_mutex);
    return _given;
}

uint64_t MemoryGiveBack::unmapped() const
{
    std::lock_guard lock(_mutex);
    return _unmapped;
}

uint64_t MemoryGiveBack::kept() const
{
    std::lock_guard lock(_mutex);
    return _kept.bytes();
}

uint64_t MemoryGiveBack::dropped() const
{
    std::lock_guard lock(_mutex);
    return _droppedCount;
}

uint64_t MemoryGiveBack::freed() const
{
    std::lock_guard lock(_mutex);
    return _freedCount;
}

uint64_t MemoryGiveBack::served() const
{
    std::lock_guard lock(_mutex);
    return _served;
}

void MemoryGiveBack::loop()
{
    std::unique_lock lock(_mutex);
    while (!_stopping) {
        if (!_unmapping.empty()) {
            const std::vector<Mapping> mappings = std::exchange(_unmapping, {});
            lock.unlock();
            PiecewiseUnmap::unmap(mappings);
            lock.lock();
            _unmapped += mappings.size();
            continue;
        }
        if (_freeing != nullptr || !_dropped.empty()) {
            freePiece(lock);
            // The chunks of every connection dropped meanwhile go together:
            // those mapped one after the other lie side by side.
            if ((_freeing == nullptr && _dropped.empty()) || _batch.bytes() >= batchedChunks)
                unmapBatch(lock);
            continue;
        }
        const Clock::time_point now = Clock::now();
        // A kept mapping no message took for the idle time goes.
        if (const Mapping idle = _kept.expired(now); idle.address != nullptr) {
            unmapLocked(idle);
            continue;
        }
        const auto at = _schedule.trimAt();
        if (at && now >= *at) {
            _schedule.started();
            const uint64_t serving = _closures;
            // What it kept for the next messages goes back with the heaps.
            const std::vector<Mapping> kept = _kept.takeAll();
            lock.unlock();
            PiecewiseUnmap::unmap(kept);
            _giveBack();
            lock.lock();
            _unmapped += kept.size();
            ++_given;
            _served = serving;
            _schedule.ended(Clock::now());
            continue;
        }
        // A closure or a mapping kept meanwhile wakes it to look again.
        std::optional<Clock::time_point> next = at;
        const auto expiry = _kept.nextExpiry();
        if (expiry && (!next || *expiry < *next))
            next = expiry;
        if (next)
            _wake.wait_until(lock, *next);
        else
            _wake.wait(lock);
    }
}

void MemoryGiveBack::freePiece(std::unique_lock<std::mutex>& lock)
{
    if (_freeing == nullptr) {
        _freeing = std::move(_dropped.front());
        _dropped.pop_front();
    }
    lock.unlock();
    bool done = false;
    {
        // What it unmaps is noted, to go with its neighbours.
        UnmapBatch::Open open(_batch);
        _freeing->freeSome(droppedPiece);
        done = _freeing->empty();
        // Its owner may go with it: dropped in turn.
        if (done)
            _freeing.reset();
    }
    lock.lock();
    _batchedCount += done ? 1 : 0;
}

void MemoryGiveBack::unmapBatch(std::unique_lock<std::mutex>& lock)
{
    const uint64_t done = std::exchange(_batchedCount, 0);
    lock.unlock();
    _batch.unmap();
    lock.lock();
    _freedCount += done;
}

} // namespace Vorlanex
