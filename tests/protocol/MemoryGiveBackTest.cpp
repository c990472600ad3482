#include "protocol/MemoryGiveBack.h"

#include "SocketTestSupport.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace Vorlanex;
using namespace std::chrono_literals;

// When a trim runs is the schedule's (GiveBackScheduleTest); these are the
// thread's part, on the steady clock as the program has it.

namespace {

constexpr uint64_t kThreshold = 16ull << 20;

// A trim that runs until the test releases it.
class HeldTrim {
public:
    void operator()()
    {
        std::unique_lock lock(_mutex);
        ++_started;
        _changed.notify_all();
        _changed.wait(lock, [this] { return _released; });
        ++_ended;
    }
    void release()
    {
        std::lock_guard lock(_mutex);
        _released = true;
        _changed.notify_all();
    }
    // False if none started within the guard against a hang.
    bool waitStarted()
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, SocketTest::kDeadline, [this] { return _started > 0; });
    }
    int started() const
    {
        std::lock_guard lock(_mutex);
        return _started;
    }
    int ended() const
    {
        std::lock_guard lock(_mutex);
        return _ended;
    }

private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    bool _released = false;
    int _started = 0;
    int _ended = 0;
};

} // namespace

TEST(MemoryGiveBackTest, ATrimDueRunsOnItsOwn)
{
    std::atomic<int> counted{0};
    MemoryGiveBack giveBack([&counted] { ++counted; });
    giveBack.closed(kThreshold);
    ASSERT_TRUE(SocketTest::eventually([&] { return giveBack.given() == 1; }));
    EXPECT_EQ(counted, 1);
}

TEST(MemoryGiveBackTest, GoingAwayWaitsForTheTrimUnderWayAndRunsNoneThatIsDue)
{
    HeldTrim trim;
    auto giveBack = std::make_unique<MemoryGiveBack>([&trim] { trim(); });
    std::atomic<bool> leaving{false};
    std::thread releaser;
    // Whatever happens, the trim is released before the give-back goes.
    struct Release {
        HeldTrim& trim;
        std::thread& releaser;
        ~Release()
        {
            trim.release();
            if (releaser.joinable())
                releaser.join();
        }
    } guard{trim, releaser};

    giveBack->closed(kThreshold);
    ASSERT_TRUE(trim.waitStarted());
    // Due again once this one has ended.
    giveBack->closed(kThreshold);
    // Released once the destructor has begun: a release before it waits
    // only makes this test see less, never fail wrongly.
    releaser = std::thread([&] {
        while (!leaving)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(100ms);
        trim.release();
    });
    leaving = true;
    giveBack.reset();
    EXPECT_EQ(trim.ended(), 1);
    EXPECT_EQ(trim.started(), 1);
}

TEST(MemoryGiveBackTest, AMappingIsUnmappedOnItsThreadNotByTheCaller)
{
    HeldTrim trim;
    // It keeps no mapping for the next messages.
    MemoryGiveBack giveBack([&trim] { trim(); }, kThreshold, 0);
    // Released before the give-back goes, which waits for the trim.
    struct Release {
        HeldTrim& trim;
        ~Release() { trim.release(); }
    } guard{trim};
    // Its thread is busy with a trim.
    giveBack.closed(kThreshold);
    ASSERT_TRUE(trim.waitStarted());

    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t length = 256 * page;
    void* mapping = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    static_cast<uint8_t*>(mapping)[0] = 1;
    giveBack.release({mapping, length});
    // The caller went on at once: the pages are still there.
    std::vector<unsigned char> resident(length / page);
    EXPECT_EQ(::mincore(mapping, length, resident.data()), 0);
    EXPECT_EQ(giveBack.unmapped(), 0u);

    trim.release();
    ASSERT_TRUE(SocketTest::eventually([&] { return giveBack.unmapped() == 1; }));
}

TEST(MemoryGiveBackTest, MappingsAreKeptForTheNextMessagesWithinTheirBoundUntilATrim)
{
    std::atomic<int> trims{0};
    MemoryGiveBack giveBack([&trims] { ++trims; }, kThreshold, 1u << 20);
    auto mapped = [](uint64_t length) -> MemoryGiveBack::Mapping {
        void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return {address == MAP_FAILED ? nullptr : address, length};
    };
    const MemoryGiveBack::Mapping half = mapped(512u << 10);
    const MemoryGiveBack::Mapping more = mapped(768u << 10);
    const MemoryGiveBack::Mapping over = mapped(2u << 20);
    ASSERT_NE(half.address, nullptr);
    ASSERT_NE(more.address, nullptr);
    ASSERT_NE(over.address, nullptr);

    giveBack.release(half);
    EXPECT_EQ(giveBack.reuse(1u << 20).address, nullptr); // too short
    EXPECT_EQ(giveBack.reuse(64u << 10).address, half.address);
    EXPECT_EQ(giveBack.reuse(64u << 10).address, nullptr); // taken
    // Past the bound the oldest goes, and one larger than it is not kept.
    giveBack.release(half);
    giveBack.release(more);
    giveBack.release(over);
    ASSERT_TRUE(SocketTest::eventually([&] { return giveBack.unmapped() == 2; }));
    const MemoryGiveBack::Mapping kept = giveBack.reuse(64u << 10);
    EXPECT_EQ(kept.address, more.address);
    EXPECT_EQ(kept.length, more.length);

    // A trim takes what is kept back to the system with it.
    giveBack.release(kept);
    giveBack.closed(kThreshold);
    ASSERT_TRUE(SocketTest::eventually([&] { return giveBack.given() == 1; }));
    EXPECT_EQ(giveBack.unmapped(), 3u);
    EXPECT_EQ(trims, 1);
    EXPECT_EQ(giveBack.reuse(64u << 10).address, nullptr);
}
