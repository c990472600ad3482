#include "protocol/MemoryGiveBack.h"

#include <malloc.h>
#include <sys/mman.h>

#include <exception>
#include <utility>

namespace Vorlanex {

MemoryGiveBack::MemoryGiveBack(std::function<void()> giveBack, uint64_t due)
    : _giveBack(giveBack ? std::move(giveBack) : [] { ::malloc_trim(0); }), _schedule(due)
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
    for (const Mapping& mapping : _mappings)
        ::munmap(mapping.address, mapping.length);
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
            if (!_thread.joinable()) {
                if (!_schedule.trimAt())
                    return;
                _thread = std::thread([this] { loop(); });
            }
        }
        _wake.notify_all();
    } catch (const std::exception&) {
        // No thread to be had: the memory stays with the allocator, which
        // reuses it.
    }
}

void MemoryGiveBack::unmap(void* address, uint64_t length) noexcept
{
    bool queued = false;
    try {
        std::lock_guard lock(_mutex);
        if (!_stopping) {
            if (!_thread.joinable())
                _thread = std::thread([this] { loop(); });
            _mappings.push_back({address, length});
            queued = true;
        }
    } catch (const std::exception&) {
        // No thread to be had, or no room to note it: unmapped here.
    }
    if (queued)
        _wake.notify_all();
    else
        ::munmap(address, length);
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

void MemoryGiveBack::loop()
{
    std::unique_lock lock(_mutex);
    while (!_stopping) {
        if (!_mappings.empty()) {
            std::vector<Mapping> mappings;
            mappings.swap(_mappings);
            lock.unlock();
            for (const Mapping& mapping : mappings)
                ::munmap(mapping.address, mapping.length);
            lock.lock();
            _unmapped += mappings.size();
            continue;
        }
        const auto at = _schedule.trimAt();
        if (!at) {
            _wake.wait(lock);
        } else if (Clock::now() < *at) {
            // A closure meanwhile wakes it to read the schedule again.
            _wake.wait_until(lock, *at);
        } else {
            _schedule.started();
            lock.unlock();
            _giveBack();
            lock.lock();
            ++_given;
            _schedule.ended(Clock::now());
        }
    }
}

} // namespace Vorlanex
