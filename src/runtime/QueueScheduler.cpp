/*
 * Keeps jobs in one vector in arrival order. Subclasses add jobs through enqueue, and takeNext
 * hands them out from the front.
 */
#include "runtime/QueueScheduler.h"

#include <algorithm>

namespace Vorlanex {

void QueueScheduler::enqueue(Job& job)
{
    job.status = JobStatus::Queued;
    _queue.push_back(job);
}

bool QueueScheduler::removeJob(const std::string& id)
{
    // Every job with this id goes, duplicates included, and the result is true even when none
    // matched.
    std::erase_if(_queue, [&id](const Job& job) { return job.id == id; });
    return true;
}

bool QueueScheduler::takeNext(Job& out)
{
    if (_queue.empty())
        return false;
    out = std::move(_queue.front());
    // Erasing the front shifts every later job one place forward.
    _queue.erase(_queue.begin());
    return true;
}

bool QueueScheduler::setJobStatus(const std::string& id, const JobStatus& status)
{
    auto found = std::find_if(_queue.begin(), _queue.end(), [&id](const Job& job) { return job.id == id; });
    // An unknown id, or a status equal to the current one, changes nothing and gives false.
    if (found == _queue.end() || found->status == status)
        return false;
    found->status = status;
    return true;
}

bool QueueScheduler::getJobs(std::vector<Job>& out)
{
    out = _queue;
    return true;
}

bool QueueScheduler::getJobIds(std::vector<std::string>& out)
{
    // Appends to whatever out already holds; getJobs replaces it instead.
    for (const auto& job : _queue)
        out.push_back(job.id);
    return true;
}

int QueueScheduler::pendingCount()
{
    // Counts only Queued jobs. A job whose status was changed stays in the queue but drops out of
    // this count.
    return static_cast<int>(
        std::count_if(_queue.begin(), _queue.end(), [](const Job& job) { return job.status == JobStatus::Queued; }));
}

} // namespace Vorlanex
