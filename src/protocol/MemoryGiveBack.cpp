#include "protocol/MemoryGiveBack.h"

#include <malloc.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace Vorlanex {

MemoryGiveBack::MemoryGiveBack(std::function<void()> giveBack, Now now, uint64_t due)
    : _giveBack(giveBack ? std::move(giveBack) : [] { ::malloc_trim(0); }),
      _now(now ? std::move(now) : Now(Clock::now)), _due(due)
{
}

MemoryGiveBack::~MemoryGiveBack()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _waiting.notify_all();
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
            if (_freed < _due && !_thread.joinable())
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

void MemoryGiveBack::catchUp()
{
    std::unique_lock lock(_mutex);
    if (!_thread.joinable())
        return;
    const uint64_t asked = ++_catchUps;
    _wake.notify_all();
    _waiting.wait(lock, [&] { return _stopping || _caughtUp >= asked; });
}

void MemoryGiveBack::settled()
{
    _caughtUp = _catchUps;
    _waiting.notify_all();
}

template <typename Done>
bool MemoryGiveBack::waitUntil(std::unique_lock<std::mutex>& lock, Clock::time_point deadline, Done done)
{
    for (;;) {
        if (done())
            return true;
        const Clock::time_point now = _now();
        if (now >= deadline)
            return false;
        settled();
        // Timed by the steady clock, whatever the object's: a wait that ends
        // early or late only has the clock read again.
        _wake.wait_for(lock, deadline - now);
    }
}

void MemoryGiveBack::loop()
{
    std::unique_lock lock(_mutex);
    for (;;) {
        while (!_stopping && _freed < _due) {
            settled();
            _wake.wait(lock);
        }
        // Those that close meanwhile are given back with it: it waits until
        // none has closed for the gathering time (for the longest gathering
        // at most), so that it does not walk the heaps while they are being
        // freed.
        const Clock::time_point latest = _now() + longestGathering;
        for (uint64_t seen = _closures; !_stopping; seen = _closures) {
            const Clock::time_point quiet = std::min(_now() + gathering, latest);
            if (!waitUntil(lock, quiet, [&] { return _stopping || _closures != seen; }))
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
