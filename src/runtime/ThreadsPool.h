#pragma once

#include "runtime/IJobScheduler.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Vorlanex {

// A fixed set of worker threads running the jobs of one scheduler. Jobs are
// taken under the pool's mutex and run outside it; jobs still queued when the
// pool stops run before the workers end.
class ThreadsPool {
public:
    ThreadsPool() = default;
    virtual ~ThreadsPool();
    ThreadsPool(const ThreadsPool&) = delete;
    ThreadsPool& operator=(const ThreadsPool&) = delete;

    // Starts count workers on the scheduler (not owned). Called once.
    bool init(uint16_t count, IJobScheduler* scheduler);
    bool addJob(Job& job, std::string& outId);
    // Drains the queue, then joins every worker. Called once.
    void stop();

private:
    void workerLoop();

    std::vector<std::thread> _workers;
    std::mutex _mutex;
    std::condition_variable _wakeUp;
    bool _stop = false;
    bool _stopped = false;
    IJobScheduler* _scheduler = nullptr;
};

} // namespace Vorlanex
