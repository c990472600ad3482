/*
 * Keeps, under one mutex, when the next frame is due and whether the window's event wait must be
 * cut short. request and requestAt lower the due time and take consumes it. The _woken flag pairs
 * with _inWait: a wake from another thread either calls the installed function during a wait or
 * makes the next beginWait return false.
 */
#include "runtime/FrameRequests.h"

#include <algorithm>
#include <utility>

namespace Vorlanex {

FrameRequests& FrameRequests::instance()
{
    static FrameRequests requests;
    return requests;
}

void FrameRequests::request()
{
    std::lock_guard lock(_mutex);
    // min() is before any time, so the next take succeeds at once.
    _due = Clock::time_point::min();
    wakeLocked();
}

void FrameRequests::requestAt(Clock::time_point time)
{
    std::lock_guard lock(_mutex);
    _due = std::min(_due, time);
}

void FrameRequests::wake()
{
    std::lock_guard lock(_mutex);
    wakeLocked();
}

void FrameRequests::skipNextWait()
{
    std::lock_guard lock(_mutex);
    _woken = true;
}

void FrameRequests::wakeLocked()
{
    // Repeated wakes before the next wait cost one call, and the window's own thread never wakes
    // itself.
    if (!_wake || std::this_thread::get_id() == _windowThread || _woken)
        return;
    _woken = true;
    // Under the lock: once a window has removed its wake, it never runs again.
    if (_inWait) {
        _wake();
        ++_wakesSent;
    }
}

bool FrameRequests::beginWait()
{
    std::lock_guard lock(_mutex);
    // A wake already came: the flag is consumed and the wait skipped.
    if (_woken) {
        _woken = false;
        return false;
    }
    _inWait = true;
    return true;
}

void FrameRequests::endWait()
{
    std::lock_guard lock(_mutex);
    _inWait = false;
    _woken = false;
}

bool FrameRequests::take(Clock::time_point now)
{
    std::lock_guard lock(_mutex);
    if (_due > now)
        return false;
    _due = Clock::time_point::max();
    return true;
}

FrameRequests::Clock::time_point FrameRequests::due() const
{
    std::lock_guard lock(_mutex);
    return _due;
}

void FrameRequests::setWake(std::function<void()> wake)
{
    std::lock_guard lock(_mutex);
    _wake = std::move(wake);
    _windowThread = std::this_thread::get_id();
    _inWait = false;
    _woken = false;
}

bool FrameRequests::waiting() const
{
    std::lock_guard lock(_mutex);
    return _inWait;
}

uint64_t FrameRequests::wakesSent() const
{
    std::lock_guard lock(_mutex);
    return _wakesSent;
}

void FrameRequests::clear()
{
    std::lock_guard lock(_mutex);
    _due = Clock::time_point::max();
}

} // namespace Vorlanex
