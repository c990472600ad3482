#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Vorlanex {

// Notifications to the processing server, sent on a thread of its own so that
// a slow or absent server never holds up the caller (the frame loop). Each
// notification is a list of codes sent in order, one connection each; when a
// code cannot be delivered the rest of its notification is dropped, so that a
// server that is down costs one failed connection.
class ProcessingNotifier {
public:
    // Delivers one code; false when it could not.
    using Deliver = std::function<bool(uint64_t code)>;
    // Told, on the notifier's thread, whether every code was delivered.
    using Done = std::function<void(bool delivered)>;

    ProcessingNotifier() = default;
    ~ProcessingNotifier();
    ProcessingNotifier(const ProcessingNotifier&) = delete;
    ProcessingNotifier& operator=(const ProcessingNotifier&) = delete;

    // Queues the codes; the thread starts with the first notification.
    void notify(std::vector<uint64_t> codes, Deliver deliver, Done done = {});
    // Lets the notification in progress end, drops the queued ones and joins
    // the thread. Later notifications are refused.
    void stop();

private:
    struct Notification {
        std::vector<uint64_t> codes;
        Deliver deliver;
        Done done;
    };

    void run();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Notification> _queue;
    std::thread _thread;
    bool _stopping = false;
};

} // namespace Vorlanex
