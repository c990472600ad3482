#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace Vorlanex {

// A source of work for the main thread (a control connection, say) that takes
// its turn with the others, one item at a time.
class IMainThreadWork {
public:
    virtual ~IMainThreadWork() = default;
    // Runs the next item, on the main thread. True when another is ready now;
    // false takes the work out of the turn until it is scheduled again. An
    // item that changes what the window shows asks for the frame itself
    // (FrameRequests), so that one that only reads costs none.
    virtual bool runNext() = 0;
};

// Work that other threads hand to the main thread, which runs it between
// frames: what the main thread's objects (models, views, the camera) see of
// another thread is serialised with its own use of them, with no lock inside
// those objects.
//
// Each source of work runs one item in its turn, round robin, so that a busy
// one cannot hold the others back; a drain stops once its time budget is
// spent, so that the frame it belongs to stays short.
class MainThreadQueue {
public:
    using Clock = std::chrono::steady_clock;

    // What one frame gives to the work of other threads.
    static constexpr std::chrono::milliseconds frameBudget{8};

    MainThreadQueue();
    ~MainThreadQueue();
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // Queues task and waits until the main thread has run it. False, without
    // running it, once the queue is closed, including while waiting. The calls
    // of all threads share one turn and run in the order made. A frame
    // follows each task, as it may have changed anything shown.
    bool call(std::function<void()> task);
    // Queues task for the main thread and returns at once; false once the
    // queue is closed, and a task still queued then never runs. For news a
    // thread hands on without waiting for it to be read; a frame follows it.
    bool post(std::function<void()> task);

    // Puts work in the turn (once, however often it is scheduled); the queue
    // keeps it alive until then. False once the queue is closed. Work whose
    // owner may go first is scheduled through a MainThreadTurn.
    bool schedule(const std::shared_ptr<IMainThreadWork>& work);

    // On the main thread: runs one item of each work in turn until none is
    // ready or budget is spent; one item runs whatever the budget. Returns
    // how many ran.
    size_t drain(Clock::duration budget = frameBudget);
    // Waits until work is ready, the queue is closed or timeout has passed;
    // true when work is ready. For a loop that has nothing else to do.
    bool waitForWork(Clock::duration timeout);

    // Releases every waiting caller (their tasks never run), empties the turn
    // and refuses later work; the shut-down never waits on a frame that will
    // not come.
    void close();
    bool closed() const;
    // How many works wait for their turn now.
    size_t scheduled() const;

private:
    struct Call {
        std::function<void()> task;
        bool started = false;
        bool done = false;
    };
    // The calls made with call(), as one work in the turn.
    class Calls : public IMainThreadWork {
    public:
        explicit Calls(MainThreadQueue& queue) : _queue(queue) {}
        bool runNext() override;

    private:
        MainThreadQueue& _queue;
    };

    bool scheduleLocked(const std::shared_ptr<IMainThreadWork>& work);

    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<std::shared_ptr<Call>> _calls;
    std::shared_ptr<Calls> _callsWork;
    // Work waiting for its turn, front first.
    std::deque<std::shared_ptr<IMainThreadWork>> _turn;
    // The work whose item runs now, and whether it was scheduled meanwhile.
    std::shared_ptr<IMainThreadWork> _running;
    bool _runAgain = false;
    bool _closed = false;
};

} // namespace Vorlanex
