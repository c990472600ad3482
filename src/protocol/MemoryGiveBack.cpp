#include "protocol/MemoryGiveBack.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

namespace Vorlanex {

namespace {

// Unmapping a large mapping at once holds the process's memory map while its
// pages are freed (a tenth of a second for 1 GiB), and a thread that maps
// memory meanwhile, as the sockets monitor does when a message starts or
// grows, waits for it. Its pages are freed a piece at a time first, which
// lets such a thread in between two pieces, and the mapping then goes empty.
constexpr uint64_t freedPiece = 16ull << 20;

void unmapAll(const std::vector<MemoryGiveBack::Mapping>& mappings)
{
    for (const MemoryGiveBack::Mapping& mapping : mappings) {
        auto* address = static_cast<uint8_t*>(mapping.address);
        if (mapping.length > freedPiece) {
            for (uint64_t done = 0; done < mapping.length; done += freedPiece)
                ::madvise(address + done, std::min(freedPiece, mapping.length - done), MADV_DONTNEED);
        }
        ::munmap(mapping.address, mapping.length);
    }
}

} // namespace

MemoryGiveBack::MemoryGiveBack(std::function<void()> giveBack, uint64_t due, uint64_t kept)
    : _giveBack(giveBack ? std::move(giveBack) : [] { ::malloc_trim(0); }), _schedule(due), _keepLimit(kept)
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
    unmapAll(_unmapping);
    unmapAll(_kept);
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

void MemoryGiveBack::release(Mapping mapping) noexcept
{
    {
        std::lock_guard lock(_mutex);
        if (_stopping) {
            ::munmap(mapping.address, mapping.length);
            return;
        }
        bool kept = false;
        if (mapping.length <= _keepLimit) {
            try {
                _kept.push_back(mapping);
                kept = true;
            } catch (const std::exception&) {
                // No room to note it: it goes.
            }
        }
        if (!kept) {
            unmapLocked(mapping);
        } else {
            _keptBytes += mapping.length;
            // The oldest make room.
            while (_keptBytes > _keepLimit) {
                _keptBytes -= _kept.front().length;
                unmapLocked(_kept.front());
                _kept.erase(_kept.begin());
            }
        }
    }
    _wake.notify_all();
}

MemoryGiveBack::Mapping MemoryGiveBack::reuse(uint64_t length) noexcept
{
    std::lock_guard lock(_mutex);
    for (auto kept = _kept.rbegin(); kept != _kept.rend(); ++kept) {
        if (kept->length >= length) {
            const Mapping found = *kept;
            _kept.erase(std::next(kept).base());
            _keptBytes -= found.length;
            return found;
        }
    }
    return {};
}

void MemoryGiveBack::unmapLocked(Mapping mapping) noexcept
{
    try {
        if (!_thread.joinable())
            _thread = std::thread([this] { loop(); });
        _unmapping.push_back(mapping);
        return;
    } catch (const std::exception&) {
        // No thread to be had, or no room to note it.
    }
    ::munmap(mapping.address, mapping.length);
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
        if (!_unmapping.empty()) {
            std::vector<Mapping> mappings;
            mappings.swap(_unmapping);
            lock.unlock();
            unmapAll(mappings);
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
            // What it kept for the next messages goes back with the heaps.
            std::vector<Mapping> kept;
            kept.swap(_kept);
            _keptBytes = 0;
            lock.unlock();
            unmapAll(kept);
            _giveBack();
            lock.lock();
            _unmapped += kept.size();
            ++_given;
            _schedule.ended(Clock::now());
        }
    }
}

} // namespace Vorlanex
