#pragma once

#include "SocketTestSupport.h"

#include <condition_variable>
#include <mutex>

namespace Vorlanex::TestSupport {

// A trim that runs until the test releases it, keeping the give-back's thread
// busy meanwhile; once released, every trim returns at once.
class HeldTrim {
public:
    void operator()()
    {
        std::unique_lock lock(_mutex);
        ++_started;
        _changed.notify_all();
        _changed.wait(lock, [this] { return _released; });
        ++_ended;
    }
    void release()
    {
        std::lock_guard lock(_mutex);
        _released = true;
        _changed.notify_all();
    }
    // False if none started within the guard against a hang.
    bool waitStarted()
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, SocketTest::kDeadline, [this] { return _started > 0; });
    }
    int started() const
    {
        std::lock_guard lock(_mutex);
        return _started;
    }
    int ended() const
    {
        std::lock_guard lock(_mutex);
        return _ended;
    }

private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    bool _released = false;
    int _started = 0;
    int _ended = 0;
};

// Releases trim when it goes, whatever ended the test.
struct TrimRelease {
    HeldTrim& trim;
    ~TrimRelease() { trim.release(); }
};

} // namespace Vorlanex::TestSupport
