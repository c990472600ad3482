#include "runtime/MainThreadQueue.h"

#include <utility>

namespace Vorlanex {

MainThreadQueue::~MainThreadQueue()
{
    close();
}

bool MainThreadQueue::call(std::function<void()> task)
{
    auto pending = std::make_shared<Call>();
    pending->task = std::move(task);
    std::unique_lock lock(_mutex);
    if (_closed)
        return false;
    _calls.push_back(pending);
    // A call already running finishes even after close: its caller's state is
    // in use until then.
    _finished.wait(lock, [&] { return pending->done || (_closed && !pending->started); });
    return pending->done;
}

size_t MainThreadQueue::drain()
{
    std::deque<std::shared_ptr<Call>> taken;
    {
        std::lock_guard lock(_mutex);
        taken.swap(_calls);
        for (auto& pending : taken)
            pending->started = true;
    }
    for (auto& pending : taken) {
        pending->task();
        std::lock_guard lock(_mutex);
        pending->done = true;
        _finished.notify_all();
    }
    return taken.size();
}

void MainThreadQueue::close()
{
    std::lock_guard lock(_mutex);
    _closed = true;
    _calls.clear();
    _finished.notify_all();
}

bool MainThreadQueue::closed() const
{
    std::lock_guard lock(_mutex);
    return _closed;
}

} // namespace Vorlanex
