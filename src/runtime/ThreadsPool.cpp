/*
 * Runs jobs on a fixed set of threads that share one mutex, one condition variable and the
 * scheduler set by init. addJob hands a job to the scheduler under the mutex and wakes one worker.
 * Each worker waits while nothing is pending, takes the next job under the lock and runs it
 * outside, so other workers can take jobs meanwhile. stop raises a flag, wakes every worker and
 * joins them. init must come before addJob.
 */
#include "runtime/ThreadsPool.h"

#include "runtime/Log.h"

#include <ctime>
#include <exception>

namespace Vorlanex {

ThreadsPool::~ThreadsPool()
{
    // Destroying a std::thread that is still joinable calls std::terminate, so the workers are
    // joined here unless stop already did it.
    if (!_stopped)
        stop();
}

bool ThreadsPool::init(uint16_t count, IJobScheduler* scheduler)
{
    if (scheduler == nullptr)
        return false;
    _scheduler = scheduler;
    for (uint16_t i = 0; i < count; ++i)
        _workers.emplace_back(&ThreadsPool::workerLoop, this);
    return true;
}

bool ThreadsPool::addJob(Job& job, std::string& outId)
{
    bool accepted = false;
    {
        std::lock_guard lock(_mutex);
        accepted = _scheduler != nullptr && _scheduler->addJob(job, outId);
    }
    logMessage(LogLevel::debug, "ThreadsPool", "job submitted: [{}] {}", accepted, outId);
    // One accepted job needs only one worker; the lock is already released, so the woken worker
    // does not block on it at once.
    if (accepted)
        _wakeUp.notify_one();
    else
        logMessage(LogLevel::error, "Threads pool", "Scheduler refused to add job");
    return accepted;
}

void ThreadsPool::stop()
{
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wakeUp.notify_all();
    for (auto& worker : _workers) {
        if (worker.joinable())
            worker.join();
    }
    _stopped = true;
}

namespace {

// A body that throws (plug-in code runs in job bodies) must not take the
// worker, and with it the process, down.
void runBody(Job& job)
{
    if (!job.body)
        return;
    try {
        job.body(job.argument);
    } catch (const std::exception& error) {
        logMessage(LogLevel::error, "Threads pool", "Job {} failed: {}", job.name, std::string(error.what()));
    } catch (...) {
        logMessage(LogLevel::error, "Threads pool", "Job {} failed", job.name);
    }
}

} // namespace

void ThreadsPool::workerLoop()
{
    Job job;
    while (true) {
        {
            std::unique_lock lock(_mutex);
            // The queue is checked before the stop flag, so jobs still pending after stop run
            // before the worker returns. The loop also absorbs spurious wakeups.
            while (_scheduler->pendingCount() == 0) {
                if (_stop)
                    return;
                _wakeUp.wait(lock);
            }
            _scheduler->takeNext(job);
        }
        job.startTime = std::time(nullptr);
        job.status = JobStatus::Running;
        runBody(job);
        job.endTime = std::time(nullptr);
        job.status = JobStatus::Done;
        job.body = nullptr; // release what the body captured now, not at the next job
    }
}

} // namespace Vorlanex
