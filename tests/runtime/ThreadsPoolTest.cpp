/*
 * Tests a pool of worker threads that takes jobs through a scheduler and runs them. Each test
 * calls init with a worker count and a scheduler, submits Job objects with addJob, and then ends
 * the pool with stop or with its destructor. Together the tests expect that every job runs exactly
 * once and never on the test's own thread, and that a refused job is logged. They also expect stop
 * to wait for queued jobs, a worker to drop a finished body, a throwing body to leave its worker
 * running, and init to reject a null scheduler.
 */
#include "runtime/DataLoadingJob.h"
#include "runtime/FIFOScheduler.h"
#include "runtime/ProcessingScheduler.h"
#include "runtime/ThreadsPool.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>

using namespace Vorlanex;
using namespace std::chrono_literals;

TEST(ThreadsPoolTest, TwoWorkersRunEveryJob)
{
    FIFOScheduler scheduler;
    std::mutex mutex;
    // A multiset rather than a set, so a job run twice would show up as a count of 2 instead of
    // being hidden.
    std::multiset<std::string> seen;
    std::set<std::thread::id> threads;
    {
        ThreadsPool pool;
        ASSERT_TRUE(pool.init(2, &scheduler));
        for (int i = 0; i < 10; ++i) {
            Job job("parseControlCommand",
                    [&](const std::string& argument) {
                        std::lock_guard lock(mutex);
                        seen.insert(argument);
                        threads.insert(std::this_thread::get_id());
                    },
                    std::to_string(i));
            std::string id;
            ASSERT_TRUE(pool.addJob(job, id));
            EXPECT_EQ(job.status, JobStatus::Queued);
        }
        // Stop joins the workers before the scope ends, so the checks below read the containers
        // with no worker still writing them.
        pool.stop();
    }
    EXPECT_EQ(seen.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(seen.count(std::to_string(i)), 1u);
    // The test thread is never among the workers, so addJob is expected to queue each job rather
    // than run it inline.
    EXPECT_FALSE(threads.count(std::this_thread::get_id()));
}

TEST(ThreadsPoolTest, RefusedJobIsLoggedTwice)
{
    TestSupport::LogCapture log;
    ProcessingScheduler scheduler;
    ThreadsPool pool;
    ASSERT_TRUE(pool.init(5, &scheduler));
    Job job("anything", [](const std::string&) { FAIL() << "must not run"; });
    std::string id;
    // The ProcessingScheduler refuses this job, so addJob returns false and the body never runs.
    EXPECT_FALSE(pool.addJob(job, id));
    EXPECT_TRUE(log.contains("job submitted: [false] ", "debug"));
    EXPECT_TRUE(log.contains("Scheduler refused to add job", "error"));
    pool.stop(); // five idle workers end promptly
}

TEST(ThreadsPoolTest, StopRunsTheJobsStillQueued)
{
    FIFOScheduler scheduler;
    ThreadsPool pool;
    ASSERT_TRUE(pool.init(1, &scheduler));
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<int> ran{0};
    std::string id;
    // The shared_future is captured by copy and waits on the promise; with a single worker, the
    // three jobs added next stay queued behind this one.
    Job blocker("block", [gate, &ran](const std::string&) {
        gate.wait();
        ++ran;
    });
    pool.addJob(blocker, id);
    for (int i = 0; i < 3; ++i) {
        Job job("queued", [&ran](const std::string&) { ++ran; });
        pool.addJob(job, id);
    }
    auto stopped = std::async(std::launch::async, [&pool] { pool.stop(); });
    // While the blocker is held, stop must still be waiting 50 ms later.
    EXPECT_EQ(stopped.wait_for(50ms), std::future_status::timeout);
    release.set_value();
    stopped.wait();
    // The count is 4, the blocker plus the three queued jobs, so stop ran the queued jobs instead
    // of dropping them.
    EXPECT_EQ(ran.load(), 4);
}

TEST(ThreadsPoolTest, BodyIsReleasedWhenTheJobEnds)
{
    FIFOScheduler scheduler;
    ThreadsPool pool;
    ASSERT_TRUE(pool.init(1, &scheduler));
    auto captured = std::make_shared<int>(1);
    std::weak_ptr<int> watch = captured;
    std::promise<void> ran;
    {
        Job job("hold", [captured, &ran](const std::string&) { ran.set_value(); });
        // After this reset, the copies of the lambda are the only owners of the int, so watch
        // expires only once the pool lets go of the body.
        captured.reset();
        std::string id;
        pool.addJob(job, id);
    }
    ran.get_future().wait();
    // The worker drops the body right after it returns, without waiting for
    // another job. The deadline only guards against a hang.
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!watch.expired() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(watch.expired());
}

TEST(ThreadsPoolTest, AThrowingBodyDoesNotEndItsWorker)
{
    TestSupport::LogCapture log;
    FIFOScheduler scheduler;
    ThreadsPool pool;
    ASSERT_TRUE(pool.init(1, &scheduler));
    std::atomic<bool> after{false};
    std::string id;
    // With one worker, bad runs before good, so good running shows that the exception did not end
    // the worker.
    Job bad("bad", [](const std::string&) { throw std::runtime_error("broken plug-in"); });
    Job good("good", [&after](const std::string&) { after = true; });
    pool.addJob(bad, id);
    pool.addJob(good, id);
    pool.stop();
    EXPECT_TRUE(after);
    EXPECT_TRUE(log.contains("Job bad failed: broken plug-in", "error"));
}

TEST(ThreadsPoolTest, PoolsWithoutWorkersOrNeverStoppedEndCleanly)
{
    FIFOScheduler scheduler;
    {
        ThreadsPool empty;
        // Zero workers is a valid count for init.
        ASSERT_TRUE(empty.init(0, &scheduler));
        empty.stop();
    }
    std::atomic<int> ran{0};
    {
        ThreadsPool pool;
        ASSERT_TRUE(pool.init(2, &scheduler));
        std::string id;
        Job job("queued", [&ran](const std::string&) { ++ran; });
        pool.addJob(job, id);
    } // the destructor stops and joins
    EXPECT_EQ(ran.load(), 1);
    ThreadsPool unused;
    // A null scheduler makes init fail.
    EXPECT_FALSE(unused.init(1, nullptr));
}
