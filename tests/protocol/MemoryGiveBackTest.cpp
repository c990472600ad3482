#include "protocol/MemoryGiveBack.h"

#include "SocketTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace Vorlanex;
using namespace std::chrono_literals;

namespace {

// A trim that the test lets end.
class HeldTrim {
public:
    ~HeldTrim() { release(); }
    void operator()()
    {
        std::unique_lock lock(_mutex);
        ++_started;
        _changed.notify_all();
        _changed.wait(lock, [this] { return _released; });
    }
    bool waitStarted(int count)
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, SocketTest::kDeadline, [&] { return _started >= count; });
    }
    int started()
    {
        std::lock_guard lock(_mutex);
        return _started;
    }
    void release()
    {
        std::lock_guard lock(_mutex);
        _released = true;
        _changed.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    int _started = 0;
    bool _released = false;
};

} // namespace

TEST(MemoryGiveBackTest, OneTrimServesEveryConnectionThatClosedBeforeItRan)
{
    HeldTrim trim;
    {
        MemoryGiveBack giveBack([&trim] { trim(); }, 0ms);
        // Less than the threshold between them: nothing to give back yet.
        giveBack.closed(MemoryGiveBack::threshold / 2);
        giveBack.closed(MemoryGiveBack::threshold / 2 - 1);
        EXPECT_EQ(trim.started(), 0);
        giveBack.closed(1);
        ASSERT_TRUE(trim.waitStarted(1));

        // Eleven close while it runs: one more trim serves them all.
        for (int k = 0; k < 11; ++k)
            giveBack.closed(MemoryGiveBack::threshold);
        trim.release();
        ASSERT_TRUE(SocketTest::eventually([&] { return giveBack.given() == 2; }));
        EXPECT_EQ(trim.started(), 2);
        // Below the threshold again.
        giveBack.closed(MemoryGiveBack::threshold - 1);
    }
    EXPECT_EQ(trim.started(), 2);
}

TEST(MemoryGiveBackTest, GoingAwayWaitsForNoTrimThatIsDue)
{
    HeldTrim trim;
    {
        MemoryGiveBack giveBack([&trim] { trim(); }, 24h);
        giveBack.closed(MemoryGiveBack::threshold);
        EXPECT_EQ(giveBack.given(), 0u);
    }
    EXPECT_EQ(trim.started(), 0);
}
