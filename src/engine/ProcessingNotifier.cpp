/*
 * Runs queued notifications on one worker thread started by the first notify; notify and stop
 * touch the queue and flag only under the mutex, while run delivers outside it.
 */
#include "engine/ProcessingNotifier.h"

namespace Vorlanex {

ProcessingNotifier::~ProcessingNotifier()
{
    stop();
}

void ProcessingNotifier::notify(std::vector<uint64_t> codes, Deliver deliver, Done done)
{
    std::lock_guard lock(_mutex);
    // Refused after stop or without a deliver function; done is then never called.
    if (_stopping || !deliver)
        return;
    _queue.push_back({std::move(codes), std::move(deliver), std::move(done)});
    if (!_thread.joinable())
        _thread = std::thread([this] { run(); });
    _wake.notify_one();
}

void ProcessingNotifier::stop()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _queue.clear();
    }
    // Joined outside the lock, since run needs the mutex to see _stopping.
    _wake.notify_one();
    if (_thread.joinable())
        _thread.join();
}

void ProcessingNotifier::run()
{
    for (;;) {
        Notification notification;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            if (_stopping)
                return;
            notification = std::move(_queue.front());
            _queue.pop_front();
        }
        // Delivery runs unlocked so notify can queue meanwhile; _stopping is not checked here, so
        // a notification already taken runs to its end even during stop.
        bool delivered = true;
        for (uint64_t code : notification.codes) {
            if (!notification.deliver(code)) {
                delivered = false;
                break;
            }
        }
        if (notification.done)
            notification.done(delivered);
    }
}

} // namespace Vorlanex
