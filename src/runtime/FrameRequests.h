#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace Vorlanex {

// What a window that rests between frames draws for: input, work of the
// frame loop, the next step of something that moves. A frame nobody asked
// for is not drawn, so a viewer at rest leaves the processor alone.
// Process-wide, as the one window is.
class FrameRequests {
public:
    using Clock = std::chrono::steady_clock;

    static FrameRequests& instance();

    // Any thread: the next frame is drawn, and a window waiting wakes for it.
    void request();
    // Main thread: a frame by time at the latest (an animation's next step).
    void requestAt(Clock::time_point time);
    // Any thread: a window waiting wakes without a frame, so that the frame
    // loop takes the work just queued for it (the loop asks for the frame
    // once it has done the work).
    void wake();
    // Main thread: the window's next wait is skipped, and nothing drawn for
    // it, so that work the loop has left takes its next turn at once.
    void skipNextWait();

    // True when a frame is wanted by now; the requests it answers are taken.
    bool take(Clock::time_point now);
    // The time of the earliest frame wanted; Clock::time_point::max() when none.
    Clock::time_point due() const;
    // How wake reaches the waiting window from another thread; installed by
    // the window, on its own thread, while it rests; null to remove. The
    // window's own thread never needs waking: it is not waiting while it asks.
    void setWake(std::function<void()> wake);
    // The window's wait for events, between the two: a wake reaches it only
    // then, so that no other thread talks to the display while the window
    // draws. False, and no wait, when a wake came since the last wait.
    bool beginWait();
    void endWait();
    // Forgets every request (a new window starts afresh).
    void clear();
    // Whether the window waits now, and how many wakes reached its waits.
    bool waiting() const;
    uint64_t wakesSent() const;

private:
    mutable std::mutex _mutex;
    Clock::time_point _due = Clock::time_point::max();
    std::function<void()> _wake;
    std::thread::id _windowThread;
    bool _inWait = false;
    // A wake came while the window was not waiting, or was sent to its wait.
    bool _woken = false;
    uint64_t _wakesSent = 0;

    void wakeLocked();
};

} // namespace Vorlanex
