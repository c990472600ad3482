#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace Vorlanex {

enum class JobStatus : uint8_t { New = 0, Queued = 1, Running = 2, Done = 3 };

// A unit of background work: a body called with the argument on a worker
// thread. Schedulers keep jobs by value, so everything the body needs must be
// captured in it.
class Job {
public:
    using Body = std::function<void(const std::string&)>;

    Job() = default;
    Job(std::string inName, Body inBody, std::string inArgument = {})
        : body(std::move(inBody)), name(std::move(inName)), argument(std::move(inArgument))
    {
    }
    virtual ~Job() = default;
    Job(const Job&) = default;
    Job& operator=(const Job&) = default;
    Job(Job&&) = default;
    Job& operator=(Job&&) = default;

    Body body;
    std::string id;   // given by the scheduler that accepts the job
    std::string name; // "loadData", "downloadData", "parseControlCommand"
    std::string argument;
    time_t startTime = 0;
    time_t endTime = 0;
    JobStatus status = JobStatus::New;
};

} // namespace Vorlanex
