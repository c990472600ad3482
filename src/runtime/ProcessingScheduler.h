/*
 * Declares a scheduler whose calls all return false or zero. Nothing is stored, so a job handed to
 * addJob is dropped.
 */
#pragma once

#include "runtime/IJobScheduler.h"

namespace Vorlanex {

// Accepts nothing: the pool built on it only waits.
class ProcessingScheduler : public virtual IJobScheduler {
public:
    bool addJob(Job&, std::string&) override { return false; }
    bool removeJob(const std::string&) override { return false; }
    // The argument is never filled, so a worker asking for its next job always gets none.
    bool takeNext(Job&) override { return false; }
    bool setJobStatus(const std::string&, const JobStatus&) override { return false; }
    bool getJobs(std::vector<Job>&) override { return false; }
    bool getJobIds(std::vector<std::string>&) override { return false; }
    int pendingCount() override { return 0; }
};

} // namespace Vorlanex
