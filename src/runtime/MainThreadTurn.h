#pragma once

#include "runtime/MainThreadQueue.h"

#include <mutex>

namespace Vorlanex {

// The place in the main thread's turns of an object that may be destroyed
// while the queue still holds it (a control connection): the queue keeps the
// turn, the object ends it when it goes, and an ended turn runs nothing.
class MainThreadTurn : public IMainThreadWork {
public:
    explicit MainThreadTurn(IMainThreadWork* owner) : _owner(owner) {}

    // The owner's next item, on the main thread.
    bool runNext() override;
    // From here on nothing of the owner runs; waits while its item runs.
    // Never called from within that item.
    void end();

private:
    std::mutex _mutex;
    IMainThreadWork* _owner;
};

} // namespace Vorlanex
