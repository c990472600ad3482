#include "protocol/MemoryGiveBack.h"

#include <malloc.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace Vorlanex {

MemoryGiveBack::MemoryGiveBack(std::function<void()> giveBack, Clock::duration gather)
    : _giveBack(giveBack ? std::move(giveBack) : [] { ::malloc_trim(0); }), _gather(gather)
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
            ++_closures;
            _freed = bytes > UINT64_MAX - _freed ? UINT64_MAX : _freed + bytes;
            if (_freed < threshold && !_thread.joinable())
                return;
            if (!_thread.joinable())
                _thread = std::thread([this] { loop(); });
        }
        _wake.notify_all();
    } catch (const std::exception&) {
        // No thread to be had: the memory stays with the allocator, which
        // reuses it.
    }
}

uint64_t MemoryGiveBack::given() const
{
    std::lock_guard lock(_mutex);
    return _given;
}

void MemoryGiveBack::loop()
{
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stopping || _freed >= threshold; });
        // Those that close meanwhile are given back with it: it waits until
        // none has closed for the gathering time (at most eight times that),
        // so that it does not walk the heaps while they are being freed.
        const Clock::time_point latest = Clock::now() + 8 * _gather;
        for (uint64_t seen = _closures; !_stopping && Clock::now() < latest; seen = _closures) {
            const Clock::time_point quiet = std::min(Clock::now() + _gather, latest);
            if (!_wake.wait_until(lock, quiet, [&] { return _stopping || _closures != seen; }))
                break;
        }
        if (_stopping)
            return;
        _freed = 0;
        lock.unlock();
        _giveBack();
        lock.lock();
        ++_given;
    }
}

} // namespace Vorlanex
