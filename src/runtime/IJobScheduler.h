#pragma once

#include "runtime/Job.h"

#include <string>
#include <vector>

namespace Vorlanex {

// The queue policy behind a worker pool: which jobs are accepted, which id
// they get and in which order they leave. Not thread-safe by itself: the
// owning pool calls it under its mutex.
class IJobScheduler {
public:
    virtual ~IJobScheduler() = default;

    virtual bool addJob(Job& job, std::string& outId) = 0;
    virtual bool removeJob(const std::string& id) = 0;
    virtual bool takeNext(Job& out) = 0;
    virtual bool setJobStatus(const std::string& id, const JobStatus& status) = 0;
    virtual bool getJobs(std::vector<Job>& out) = 0;
    virtual bool getJobIds(std::vector<std::string>& out) = 0;
    virtual int pendingCount() = 0;
};

} // namespace Vorlanex
