/*
 * Queues display jobs for the main thread, collapsing repeated SetData and SetConfig jobs and
 * waking the frame loop on each add.
 */
#include "runtime/DisplayQueue.h"

#include "runtime/FrameRequests.h"
#include "runtime/Log.h"

#include <algorithm>

namespace Vorlanex {

void DisplayQueue::addJob(const DisplayJob& job)
{
    logMessage(LogLevel::debug, "DisplayQueue", "addJob");
    {
        std::lock_guard lock(_mutex);
        if (job.kind == DisplayJobKind::SetData || job.kind == DisplayJobKind::SetConfig) {
            // The earlier job is removed and the new one appended, so the replacement takes the
            // back of the queue.
            std::erase_if(_items, [&job](const DisplayJob& queued) {
                return queued.kind == job.kind && queued.renderableId == job.renderableId;
            });
        }
        _items.push_back(job);
    }
    _condition.notify_one();
    // A frame loop resting in its window's wait hands the job over at once.
    FrameRequests::instance().wake();
}

bool DisplayQueue::contains(const RenderableId& id, float resolution)
{
    logMessage(LogLevel::debug, "DisplayQueue", "contains");
    std::lock_guard lock(_mutex);
    return std::any_of(_items.begin(), _items.end(), [&](const DisplayJob& queued) {
        // Resolutions are compared exactly, so only the same value matches.
        return queued.kind == DisplayJobKind::SetData && queued.renderableId == id && queued.resolution == resolution;
    });
}

void DisplayQueue::drain()
{
    DisplayJob job;
    // Each pop overwrites job, releasing the data of the one before.
    while (tryPop(job)) {
    }
}

} // namespace Vorlanex
