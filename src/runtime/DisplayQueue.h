#pragma once

#include "runtime/ConcurrentQueue.h"
#include "runtime/DisplayJob.h"

namespace Vorlanex {

// The hand-off from the engine's threads to the main thread. A SetData or
// SetConfig job replaces a waiting job of the same kind for the same
// renderable, so a burst of updates costs one upload.
class DisplayQueue : public virtual ConcurrentQueue<DisplayJob> {
public:
    virtual ~DisplayQueue() = default;

    void addJob(const DisplayJob& job);
    // True while a SetData job for the renderable at that resolution waits.
    bool contains(const RenderableId& id, float resolution);
    // Pops and discards every waiting job.
    void drain();
};

} // namespace Vorlanex
