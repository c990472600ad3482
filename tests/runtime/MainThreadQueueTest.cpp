/*
 * Checks MainThreadQueue, which runs tasks and work on the thread that drains it. call() waits
 * until a drain has run its task and returns true, or returns false once the queue is closed.
 * post() queues a task without waiting, and schedule() adds IMainThreadWork that drains run one
 * item per turn, in rotation, within a time budget. close() refuses new tasks and releases waiting
 * calls. Ending a MainThreadTurn waits for its running item and runs nothing of its owner
 * afterwards.
 */
#include "runtime/MainThreadQueue.h"
#include "runtime/MainThreadTurn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Vorlanex;
using namespace std::chrono_literals;

namespace {

// Drains the queue as the frame loop does, until told to end.
class Drainer {
public:
    // Waits up to 1 ms for work, drains, and checks _stop after each pass, so the destructor's
    // join returns within about one wait and one drain.
    explicit Drainer(MainThreadQueue& queue)
        : _thread([this, &queue] {
              while (!_stop) {
                  queue.waitForWork(1ms);
                  queue.drain();
              }
          })
    {
    }
    ~Drainer()
    {
        _stop = true;
        _thread.join();
    }
    std::thread::id id() const { return _thread.get_id(); }

private:
    // Declared before _thread so that it is initialized before the thread starts reading it.
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

// Work of a few items that writes its name and item number to a journal.
class CountedWork : public IMainThreadWork {
public:
    CountedWork(std::string name, int items, std::vector<std::string>& journal)
        : _name(std::move(name)), _items(items), _journal(journal)
    {
    }
    // Runs onRun first and then records one item; it returns true while items remain, so with 4
    // items it returns false on the fourth run.
    bool runNext() override
    {
        if (onRun)
            onRun();
        _journal.push_back(_name + std::to_string(_ran++));
        return _ran < _items;
    }
    std::function<void()> onRun;

private:
    std::string _name;
    int _items;
    int _ran = 0;
    // A reference, so the journal must outlive every CountedWork that writes to it.
    std::vector<std::string>& _journal;
};

} // namespace

TEST(MainThreadQueueTest, EachCallersTasksRunInOrderOnTheDrainingThread)
{
    MainThreadQueue queue;
    std::mutex mutex;
    std::vector<int> ran[2];
    std::vector<std::thread::id> threads;
    {
        Drainer drainer(queue);
        auto caller = [&](int index) {
            for (int i = 0; i < 50; ++i) {
                // call() returns true only after its task has run, so once both callers are joined
                // every task has already run.
                EXPECT_TRUE(queue.call([&, index, i] {
                    std::lock_guard lock(mutex);
                    ran[index].push_back(i);
                    threads.push_back(std::this_thread::get_id());
                }));
            }
        };
        std::thread first(caller, 0);
        std::thread second(caller, 1);
        first.join();
        second.join();
        // Checked while the drainer is still alive, so its thread id is still valid.
        for (std::thread::id id : threads)
            EXPECT_EQ(id, drainer.id());
    }
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i)
        expected[i] = i;
    EXPECT_EQ(ran[0], expected);
    EXPECT_EQ(ran[1], expected);
}

TEST(MainThreadQueueTest, CloseReleasesWaitingCallsAndRefusesNewOnes)
{
    MainThreadQueue queue;
    std::atomic<int> ran{0};
    // Nobody drains: the call waits until close releases it.
    auto waiting = std::async(std::launch::async, [&] { return queue.call([&] { ++ran; }); });
    EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
    queue.close();
    // Released by close(), the call returns false and its task never runs, as the count of 0 at
    // the end shows.
    EXPECT_FALSE(waiting.get());
    EXPECT_TRUE(queue.closed());

    EXPECT_FALSE(queue.call([&] { ++ran; }));
    // drain() returns how many tasks it ran; a closed queue runs none.
    EXPECT_EQ(queue.drain(), 0u);
    EXPECT_EQ(ran, 0);
}

TEST(MainThreadQueueTest, PostedTasksRunOnceOnTheDrainingThreadInOrderAndNotAfterClose)
{
    MainThreadQueue queue;
    std::vector<int> ran;
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(queue.post([&ran, i] { ran.push_back(i); }));
    });
    poster.join(); // posting never waits for a drain
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(queue.drain(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(queue.drain(), 0u) << "each runs once";

    // Accepted before close(), yet close() discards it: it never runs and ran keeps 3 entries.
    EXPECT_TRUE(queue.post([&ran] { ran.push_back(9); }));
    queue.close();
    EXPECT_FALSE(queue.post([&ran] { ran.push_back(10); }));
    EXPECT_EQ(queue.drain(), 0u);
    EXPECT_EQ(ran.size(), 3u);
}

TEST(MainThreadQueueTest, TaskAlreadyRunningCompletesAfterClose)
{
    MainThreadQueue queue;
    std::promise<void> started;
    std::promise<void> release;
    std::atomic<bool> finished{false};
    auto caller = std::async(std::launch::async, [&] {
        return queue.call([&] {
            started.set_value();
            release.get_future().wait();
            finished = true;
        });
    });
    std::thread mainThread([&] {
        // Polls until it has run something or the queue is closed.
        while (queue.drain() == 0 && !queue.closed())
            std::this_thread::sleep_for(200us);
    });
    started.get_future().wait();
    queue.close();
    // close() does not cut the running task short; the caller stays blocked until the task ends.
    EXPECT_EQ(caller.wait_for(20ms), std::future_status::timeout); // still running
    release.set_value();
    // The task ran to the end, so call() returns true even though the queue was closed meanwhile.
    EXPECT_TRUE(caller.get());
    EXPECT_TRUE(finished);
    mainThread.join();
}

TEST(MainThreadQueueTest, EachWorkRunsOneItemInItsTurn)
{
    MainThreadQueue queue;
    std::vector<std::string> journal;
    auto busy = std::make_shared<CountedWork>("busy", 4, journal);
    auto light = std::make_shared<CountedWork>("light", 1, journal);
    auto other = std::make_shared<CountedWork>("other", 2, journal);
    // Scheduling busy a second time while it is still queued adds no entry, so three are
    // scheduled.
    for (const std::shared_ptr<CountedWork>& work : {busy, light, other, busy})
        EXPECT_TRUE(queue.schedule(work));
    EXPECT_EQ(queue.scheduled(), 3u);
    // In rotation: busy0, light0 (light done), other0, busy1, other1 (other done), busy2, busy3,
    // which makes 7 items.
    EXPECT_EQ(queue.drain(std::chrono::hours(1)), 7u);
    EXPECT_EQ(journal, (std::vector<std::string>{"busy0", "light0", "other0", "busy1", "other1", "busy2", "busy3"}));
    EXPECT_EQ(queue.drain(), 0u);
}

TEST(MainThreadQueueTest, ADrainEndsOnceItsBudgetIsSpentAndTheNextGoesOnInTurn)
{
    MainThreadQueue queue;
    std::vector<std::string> journal;
    queue.schedule(std::make_shared<CountedWork>("a", 3, journal));
    queue.schedule(std::make_shared<CountedWork>("b", 3, journal));
    // No budget: one item a frame, whatever its cost.
    std::vector<size_t> perFrame;
    // A zero budget runs exactly one item per drain; the loop ends when a drain returns 0.
    while (size_t ran = queue.drain(MainThreadQueue::Clock::duration::zero()))
        perFrame.push_back(ran);
    EXPECT_EQ(perFrame, std::vector<size_t>(6, 1));
    EXPECT_EQ(journal, (std::vector<std::string>{"a0", "b0", "a1", "b1", "a2", "b2"}));
}

TEST(MainThreadQueueTest, WorkScheduledAgainWhileItRunsKeepsItsTurn)
{
    MainThreadQueue queue;
    std::vector<std::string> journal;
    // Its last item is done, but a worker queued more meanwhile.
    auto again = std::make_shared<CountedWork>("again", 1, journal);
    // Reschedules itself during its only item, so the queue keeps it for one more turn instead of
    // dropping it as finished.
    again->onRun = [&] { queue.schedule(again); };
    queue.schedule(again);
    EXPECT_EQ(queue.drain(MainThreadQueue::Clock::duration::zero()), 1u);
    again->onRun = nullptr;
    // The extra turn runs one more item; with onRun cleared nothing reschedules it, so the next
    // drain runs nothing.
    EXPECT_EQ(queue.drain(MainThreadQueue::Clock::duration::zero()), 1u);
    EXPECT_EQ(queue.drain(), 0u);
}

TEST(MainThreadQueueTest, AnEndedTurnWaitsForTheRunningItemAndRunsNothingAfter)
{
    MainThreadQueue queue;
    std::vector<std::string> journal;
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> finished{false};
    std::atomic<int> runs{0};
    // 1000 items, so only end() can stop the turn; the first run blocks until it is released.
    auto owner = std::make_unique<CountedWork>("owner", 1000, journal);
    owner->onRun = [&] {
        if (runs++ > 0)
            return;
        started.set_value();
        released.wait();
        finished = true;
    };
    auto turn = std::make_shared<MainThreadTurn>(owner.get());
    queue.schedule(turn);
    // An hour's budget would run many owner items; joining this thread shows that the drain stops
    // once the turn has ended.
    std::thread mainThread([&] { queue.drain(std::chrono::hours(1)); });
    started.get_future().wait();
    bool finishedWhenEnded = false;
    int runsWhenEnded = 0;
    std::thread ender([&] {
        turn->end();
        finishedWhenEnded = finished;
        runsWhenEnded = runs;
        owner.reset(); // the owner may go now
    });
    release.set_value();
    ender.join();
    mainThread.join();
    // end() returned only after the blocked item had finished.
    EXPECT_TRUE(finishedWhenEnded);
    // Still held by the queue when it has more, but nothing of the owner runs.
    queue.schedule(turn);
    // The drain counts the turn as one run even though nothing of the owner is called.
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(queue.drain(), 0u);
    EXPECT_EQ(runs, runsWhenEnded);
}

TEST(MainThreadQueueTest, WaitingForWorkEndsWhenWorkIsScheduledOrTheQueueCloses)
{
    MainThreadQueue queue;
    std::vector<std::string> journal;
    auto work = std::make_shared<CountedWork>("w", 1, journal);
    // Nothing scheduled yet: no work, checked without waiting.
    EXPECT_FALSE(queue.waitForWork(0ms));
    std::thread scheduler([&] { queue.schedule(work); });
    // Returns true once the other thread has scheduled work, long before 30 seconds.
    EXPECT_TRUE(queue.waitForWork(std::chrono::seconds(30)));
    scheduler.join();
    queue.close();
    // On a closed queue it returns false at once instead of waiting the full time.
    EXPECT_FALSE(queue.waitForWork(std::chrono::seconds(30)));
    // A closed queue refuses work, and work scheduled before close() never runs.
    EXPECT_FALSE(queue.schedule(work));
    EXPECT_EQ(queue.drain(), 0u);
    EXPECT_TRUE(journal.empty());
}
