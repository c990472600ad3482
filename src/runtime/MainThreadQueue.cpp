/*
 * Runs work from other threads on the main thread, in round-robin turns. Tasks from call() wait in
 * _calls behind the single Calls work. Each task from post() becomes its own PostedTask. Both
 * reach _turn through scheduleLocked, which also wakes the frame loop. drain() takes the front
 * work under the mutex, runs one item with the mutex released, and puts the work back at the end
 * if it has more or was scheduled again meanwhile. close() empties everything and wakes callers
 * blocked in call().
 */
#include "runtime/MainThreadQueue.h"

#include "runtime/FrameRequests.h"

#include <algorithm>
#include <utility>

namespace Vorlanex {

// One Calls object for the queue's whole life, so the duplicate check in scheduleLocked keeps it
// in the turn once.
MainThreadQueue::MainThreadQueue() : _callsWork(std::make_shared<Calls>(*this)) {}

MainThreadQueue::~MainThreadQueue()
{
    close();
}

bool MainThreadQueue::call(std::function<void()> task)
{
    // Shared so that the flags stay valid for the waiting caller after close() clears _calls.
    auto pending = std::make_shared<Call>();
    pending->task = std::move(task);
    std::unique_lock lock(_mutex);
    if (_closed)
        return false;
    _calls.push_back(pending);
    scheduleLocked(_callsWork);
    // A call already running finishes even after close: its caller's state is
    // in use until then.
    _changed.wait(lock, [&] { return pending->done || (_closed && !pending->started); });
    return pending->done;
}

namespace {

// One task, run once in its turn.
class PostedTask : public IMainThreadWork {
public:
    explicit PostedTask(std::function<void()> task) : _task(std::move(task)) {}
    bool runNext() override
    {
        if (_task) {
            // The task is cleared before it runs, so a second runNext does nothing.
            std::exchange(_task, nullptr)();
            // News handed on (data, an answer) shows in the frame that follows.
            FrameRequests::instance().request();
        }
        // A posted task leaves the turn after its one run.
        return false;
    }

private:
    std::function<void()> _task;
};

} // namespace

bool MainThreadQueue::post(std::function<void()> task)
{
    return schedule(std::make_shared<PostedTask>(std::move(task)));
}

bool MainThreadQueue::Calls::runNext()
{
    std::shared_ptr<Call> next;
    {
        std::lock_guard lock(_queue._mutex);
        if (_queue._calls.empty())
            return false;
        next = std::move(_queue._calls.front());
        _queue._calls.pop_front();
        // Set under the mutex, so close() cannot release a caller whose task is already running.
        next->started = true;
    }
    // Runs without the lock, so the task itself may call post or schedule.
    next->task();
    FrameRequests::instance().request();
    std::lock_guard lock(_queue._mutex);
    next->done = true;
    _queue._changed.notify_all();
    // True keeps Calls in the turn while more calls wait.
    return !_queue._calls.empty();
}

bool MainThreadQueue::schedule(const std::shared_ptr<IMainThreadWork>& work)
{
    std::lock_guard lock(_mutex);
    return scheduleLocked(work);
}

bool MainThreadQueue::scheduleLocked(const std::shared_ptr<IMainThreadWork>& work)
{
    if (_closed || work == nullptr)
        return false;
    // The running work is out of _turn; the flag lets drain put it back after its item.
    if (work == _running) {
        _runAgain = true;
        return true;
    }
    if (std::find(_turn.begin(), _turn.end(), work) == _turn.end()) {
        _turn.push_back(work);
        _changed.notify_all();
        // A frame loop resting in its window's wait takes the work at once.
        FrameRequests::instance().wake();
    }
    return true;
}

size_t MainThreadQueue::drain(Clock::duration budget)
{
    const auto start = Clock::now();
    size_t ran = 0;
    for (;;) {
        std::shared_ptr<IMainThreadWork> work;
        {
            std::lock_guard lock(_mutex);
            if (_turn.empty())
                break;
            work = std::move(_turn.front());
            _turn.pop_front();
            _running = work;
            _runAgain = false;
        }
        bool more = work->runNext();
        ++ran;
        {
            std::lock_guard lock(_mutex);
            // Behind the others: each takes its turn before this one's next.
            if ((more || _runAgain) && !_closed)
                _turn.push_back(work);
            _running = nullptr;
        }
        // Checked after each item, so at least one runs; with an 8 ms budget and 5 ms items, two
        // run.
        if (Clock::now() - start >= budget)
            break;
    }
    return ran;
}

bool MainThreadQueue::waitForWork(Clock::duration timeout)
{
    std::unique_lock lock(_mutex);
    // Closing ends the wait but gives false unless work is still queued.
    return _changed.wait_for(lock, timeout, [this] { return !_turn.empty() || _closed; }) && !_turn.empty();
}

void MainThreadQueue::close()
{
    std::lock_guard lock(_mutex);
    _closed = true;
    _calls.clear();
    _turn.clear();
    _changed.notify_all();
}

size_t MainThreadQueue::scheduled() const
{
    std::lock_guard lock(_mutex);
    return _turn.size();
}

bool MainThreadQueue::closed() const
{
    std::lock_guard lock(_mutex);
    return _closed;
}

} // namespace Vorlanex
