#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace Vorlanex {

// Calls that other threads hand to the main thread, which runs them between
// frames: what the main thread's objects (models, views, the camera) see of
// another thread is serialised with its own use of them, with no lock inside
// those objects.
class MainThreadQueue {
public:
    MainThreadQueue() = default;
    ~MainThreadQueue();
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // Queues task and waits until the main thread has run it. False, without
    // running it, once the queue is closed, including while waiting.
    bool call(std::function<void()> task);
    // Runs the tasks queued so far, in order; on the main thread. Returns how
    // many ran.
    size_t drain();
    // Releases every waiting caller (their tasks never run) and refuses later
    // calls; the shut-down never waits on a frame that will not come.
    void close();
    bool closed() const;

private:
    struct Call {
        std::function<void()> task;
        bool started = false;
        bool done = false;
    };

    mutable std::mutex _mutex;
    std::condition_variable _finished;
    std::deque<std::shared_ptr<Call>> _calls;
    bool _closed = false;
};

} // namespace Vorlanex
