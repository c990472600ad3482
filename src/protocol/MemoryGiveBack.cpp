#include "protocol/MemoryGiveBack.h"

#include <malloc.h>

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
            _freed = bytes > UINT64_MAX - _freed ? UINT64_MAX : _freed + bytes;
            if (_freed < threshold)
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
        // Those that close meanwhile are given back with it.
        if (_stopping || _wake.wait_for(lock, _gather, [this] { return _stopping; }))
            return;
        _freed = 0;
        lock.unlock();
        _giveBack();
        lock.lock();
        ++_given;
    }
}

} // namespace Vorlanex
