#pragma once

#include "runtime/IJobScheduler.h"

#include <vector>

namespace Vorlanex {

// The first-in first-out queue shared by the schedulers that accept jobs;
// they differ only in what they accept and how they name it.
class QueueScheduler : public virtual IJobScheduler {
public:
    bool removeJob(const std::string& id) override;
    bool takeNext(Job& out) override;
    bool setJobStatus(const std::string& id, const JobStatus& status) override;
    bool getJobs(std::vector<Job>& out) override;
    bool getJobIds(std::vector<std::string>& out) override;
    int pendingCount() override;

protected:
    // Marks the caller's job Queued and keeps a copy of it.
    void enqueue(Job& job);

private:
    std::vector<Job> _queue; // oldest first
};

} // namespace Vorlanex
