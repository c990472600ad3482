#include "runtime/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace Vorlanex;
using namespace std::chrono_literals;

namespace {

// Drains the queue as the frame loop does, until told to end.
class Drainer {
public:
    explicit Drainer(MainThreadQueue& queue)
        : _thread([this, &queue] {
              while (!_stop) {
                  queue.drain();
                  std::this_thread::sleep_for(200us);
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
    std::atomic<bool> _stop{false};
    std::thread _thread;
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
    EXPECT_FALSE(waiting.get());
    EXPECT_TRUE(queue.closed());

    EXPECT_FALSE(queue.call([&] { ++ran; }));
    EXPECT_EQ(queue.drain(), 0u);
    EXPECT_EQ(ran, 0);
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
        while (queue.drain() == 0 && !queue.closed())
            std::this_thread::sleep_for(200us);
    });
    started.get_future().wait();
    queue.close();
    EXPECT_EQ(caller.wait_for(20ms), std::future_status::timeout); // still running
    release.set_value();
    EXPECT_TRUE(caller.get());
    EXPECT_TRUE(finished);
    mainThread.join();
}
