#include "app/StopOnError.h"

#include "app/Application.h"
#include "app/ExitStatus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Vorlanex;
using namespace std::chrono_literals;

namespace {

// What happened, in order, on whichever thread.
class Events {
public:
    void add(const std::string& event)
    {
        std::lock_guard lock(_mutex);
        _events.push_back(event);
    }
    std::vector<std::string> all() const
    {
        std::lock_guard lock(_mutex);
        return _events;
    }

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _events;
};

// An object main declares after the application, which a worker still uses.
class UsedByWorkers {
public:
    UsedByWorkers(Events& events, MainThreadQueue& queue) : _events(events), _queue(queue) {}
    ~UsedByWorkers()
    {
        _events.add("gone");
        // Lets a worker that nothing stopped go: a failed test, not a hang.
        _queue.close();
    }
    UsedByWorkers(const UsedByWorkers&) = delete;
    UsedByWorkers& operator=(const UsedByWorkers&) = delete;

private:
    Events& _events;
    MainThreadQueue& _queue;
};

} // namespace

// As main runs the viewer: an exception thrown while a worker waits for the
// main thread (a control request waiting for its frame) releases the worker
// and joins it before the objects declared after the application go.
TEST(StopOnErrorTest, AnExceptionStopsTheThreadsBeforeWhatTheyUseGoes)
{
    Events events;
    std::ostringstream errors;
    const int status = exitStatusOf(
        [&]() -> int {
            Application application;
            EXPECT_TRUE(application.internalWorkers.init(1, &application.internalScheduler));
            MainThreadQueue& queue = application.engine.mainThreadQueue;
            UsedByWorkers used(events, queue);
            StopOnError stopOnError(application);

            Job waiting("waitsForAFrame", [&](const std::string&) {
                // No frame comes: only closing the queue lets it go.
                events.add(queue.call([] {}) ? "ran" : "released");
            });
            std::string id;
            EXPECT_TRUE(application.internalWorkers.addJob(waiting, id));
            // A guard against a hang only.
            const auto guard = std::chrono::steady_clock::now() + 60s;
            while (queue.scheduled() == 0 && std::chrono::steady_clock::now() < guard)
                std::this_thread::sleep_for(1ms);
            EXPECT_EQ(queue.scheduled(), 1u);
            throw std::runtime_error("lost");
        },
        errors);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(errors.str(), "Vorlanex stopped on an unexpected error: lost\n");
    EXPECT_EQ(events.all(), (std::vector<std::string>{"released", "gone"}));
}
