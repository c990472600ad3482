#include "runtime/BlockPool.h"

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace Vorlanex;
using namespace std::chrono_literals;

namespace {

constexpr size_t KiB = 1024;
constexpr size_t MiB = 1024 * KiB;

BlockPool::Limits limits(size_t heldBytes, size_t smallest = 64 * KiB, BlockPool::Clock::duration idleAfter = 1h)
{
    return {heldBytes, smallest, idleAfter};
}

// A guard against a hang only: what it waits for comes within milliseconds.
template <typename Done>
bool waitUntil(Done done)
{
    const auto guard = BlockPool::Clock::now() + 30s;
    while (!done()) {
        if (BlockPool::Clock::now() > guard)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

#if defined(__SANITIZE_ADDRESS__)
#define WITH_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WITH_ADDRESS_SANITIZER 1
#endif
#endif

} // namespace

// Which request a block given back serves: the same size, or a smaller one
// down to half of it; never a larger one, nor blocks below the smallest size.
TEST(BlockPoolTest, AGivenBackBlockServesTheSameOrASmallerRequest)
{
    struct Case {
        size_t given;
        size_t asked;
        bool reused;
    };
    const Case cases[] = {
        {MiB, MiB, true},
        {MiB, MiB / 2, true},
        {MiB, MiB / 2 - 1, false}, // would hold twice its size away from others
        {MiB, MiB + 1, false},
        {32 * KiB, 32 * KiB, false}, // below the smallest: the allocator's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.given << " given back, " << c.asked << " asked");
        BlockPool pool(limits(16 * MiB));
        BlockPool::Block first = pool.take(c.given);
        ASSERT_NE(first.data, nullptr);
        std::memset(first.data, 1, c.given);
        pool.giveBack(first);
        BlockPool::Block second = pool.take(c.asked);
        ASSERT_NE(second.data, nullptr);
        EXPECT_GE(second.size, c.asked);
        std::memset(second.data, 2, c.asked);
        if (c.reused) {
            EXPECT_EQ(second.data, first.data);
        }
        const BlockPool::Counts counts = pool.counts();
        EXPECT_EQ(counts.reused, c.reused ? 1u : 0u);
        EXPECT_EQ(counts.created, c.reused ? 1u : 2u);
        pool.giveBack(second);
    }
}

// Of several held blocks that fit, the smallest is taken, and each leaves the
// pool when handed out: a second request gets another block.
TEST(BlockPoolTest, EachHeldBlockIsHandedOutOnce)
{
    BlockPool pool(limits(16 * MiB));
    BlockPool::Block large = pool.take(4 * MiB);
    BlockPool::Block small = pool.take(3 * MiB);
    pool.giveBack(large);
    pool.giveBack(small);

    const BlockPool::Block first = pool.take(3 * MiB);
    const BlockPool::Block second = pool.take(3 * MiB);
    const BlockPool::Block third = pool.take(3 * MiB);
    EXPECT_EQ(first.data, small.data);
    EXPECT_EQ(second.data, large.data);
    EXPECT_NE(third.data, first.data);
    EXPECT_NE(third.data, second.data);
    EXPECT_EQ(pool.counts().reused, 2u);
    EXPECT_EQ(pool.counts().created, 3u);
    EXPECT_EQ(pool.counts().heldBlocks, 0u);
    for (const BlockPool::Block& block : {first, second, third})
        pool.giveBack(block);
}

// Loads on one thread and drops on others: no block is ever in two hands,
// which a pattern written by one holder and checked before giving back shows.
TEST(BlockPoolTest, ThreadsTakingAndGivingBackNeverShareABlock)
{
    BlockPool pool(limits(8 * MiB));
    std::atomic<int> shared{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pool, &shared, t] {
            const auto mark = static_cast<uint8_t>(t + 1);
            for (int round = 0; round < 200; ++round) {
                const size_t size = (round % 2 == 0 ? 1 : 2) * MiB - static_cast<size_t>(t) * KiB;
                BlockPool::Block block = pool.take(size);
                std::memset(block.data, mark, size);
                std::this_thread::yield();
                for (size_t at = 0; at < size; at += 4096)
                    if (block.data[at] != mark)
                        ++shared;
                pool.giveBack(block);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(shared.load(), 0);
    const BlockPool::Counts counts = pool.counts();
    EXPECT_EQ(counts.created + counts.reused, 800u);
    EXPECT_GT(counts.reused, 0u);
    EXPECT_LE(counts.heldBytes, 8 * MiB);
}

// The pool never holds more than its limit: the blocks given back longest
// ago make room, and a block larger than the whole limit is freed at once.
TEST(BlockPoolTest, TheLimitHoldsByFreeingTheOldestBlocks)
{
    BlockPool pool(limits(3 * MiB));
    std::vector<BlockPool::Block> blocks;
    for (int i = 0; i < 4; ++i)
        blocks.push_back(pool.take(MiB));
    for (const BlockPool::Block& block : blocks)
        pool.giveBack(block);
    BlockPool::Counts counts = pool.counts();
    EXPECT_EQ(counts.heldBytes, 3 * MiB);
    EXPECT_EQ(counts.heldBlocks, 3u);
    EXPECT_EQ(counts.freed, 1u);

    pool.giveBack(pool.take(4 * MiB));
    counts = pool.counts();
    EXPECT_EQ(counts.heldBlocks, 3u);
    EXPECT_EQ(counts.freed, 2u);

    // The three newest are still there, the first one is not.
    std::vector<BlockPool::Block> again;
    for (int i = 0; i < 4; ++i)
        again.push_back(pool.take(MiB));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(again[i].data, blocks[i + 1].data);
    EXPECT_EQ(pool.counts().created, 6u);
    for (const BlockPool::Block& block : again)
        pool.giveBack(block);
}

// A block that no one took for the idle time is freed; one given back later
// waits its own time.
TEST(BlockPoolTest, BlocksIdleForTheirTimeAreFreed)
{
    const auto idleAfter = 1h;
    BlockPool pool(limits(16 * MiB, 64 * KiB, idleAfter));
    pool.giveBack(pool.take(MiB));
    const BlockPool::Clock::time_point between = BlockPool::Clock::now();
    while (BlockPool::Clock::now() == between) {
    }
    pool.giveBack(pool.take(2 * MiB));

    EXPECT_EQ(pool.releaseIdle(BlockPool::Clock::now()), 0u);
    EXPECT_EQ(pool.releaseIdle(between + idleAfter), MiB);
    BlockPool::Counts counts = pool.counts();
    EXPECT_EQ(counts.heldBytes, 2 * MiB);
    EXPECT_EQ(counts.idleFreed, 1u);

    EXPECT_EQ(pool.releaseIdle(BlockPool::Clock::now() + idleAfter), 2 * MiB);
    counts = pool.counts();
    EXPECT_EQ(counts.heldBytes, 0u);
    EXPECT_EQ(counts.heldBlocks, 0u);
    EXPECT_EQ(counts.idleFreed, 2u);
    EXPECT_EQ(counts.freed, 2u);
}

// The pool's own timer frees what waits past the idle time, with nothing
// else happening, and starts again for blocks given back after that.
TEST(BlockPoolTest, ItsTimerGivesIdleBlocksBack)
{
    BlockPool pool(limits(16 * MiB, 64 * KiB, 1ms));
    auto waitUntilEmpty = [&pool] { waitUntil([&pool] { return pool.counts().heldBlocks == 0; }); };
    pool.giveBack(pool.take(MiB));
    pool.giveBack(pool.take(4 * MiB));
    waitUntilEmpty();
    BlockPool::Counts counts = pool.counts();
    EXPECT_EQ(counts.heldBlocks, 0u);
    EXPECT_EQ(counts.heldBytes, 0u);
    EXPECT_EQ(counts.idleFreed, 2u);

    pool.giveBack(pool.take(MiB));
    waitUntilEmpty();
    counts = pool.counts();
    EXPECT_EQ(counts.heldBlocks, 0u);
    EXPECT_EQ(counts.idleFreed, 3u);
}

// A block given back is the newest: it never brings the next release forward,
// so a stream of loads leaves the timer asleep until the oldest is due.
TEST(BlockPoolTest, GivingBackLeavesTheTimerAsleep)
{
    BlockPool pool(limits(16 * MiB));
    pool.giveBack(pool.take(MiB));
    // Its first turn, then asleep until the release an hour away.
    ASSERT_TRUE(waitUntil([&pool] { return pool.counts().timerTurns == 1; }));
    for (int load = 0; load < 1000; ++load) {
        pool.giveBack(pool.take(2 * MiB));
        pool.giveBack(pool.take(MiB));
        std::this_thread::yield();
    }
    const BlockPool::Counts counts = pool.counts();
    // One to spare for a wait that ends without cause, as condition variables may.
    EXPECT_LE(counts.timerTurns, 2u);
    EXPECT_EQ(counts.heldBlocks, 2u);
    EXPECT_EQ(counts.idleFreed, 0u);
}

// Under AddressSanitizer a held block is out of bounds, so a reader still
// holding one after giving it back is caught; handed out again, the bytes
// asked for are in bounds and the rest of the block is not.
TEST(BlockPoolTest, HeldBlocksAreOutOfBoundsForTheSanitizer)
{
#ifndef WITH_ADDRESS_SANITIZER
    GTEST_SKIP() << "built without AddressSanitizer";
#else
    BlockPool pool(limits(16 * MiB));
    const BlockPool::Block block = pool.take(MiB);
    ASSERT_NE(block.data, nullptr);
    EXPECT_EQ(__asan_region_is_poisoned(block.data, MiB), nullptr);
    pool.giveBack(block);
    for (size_t at : {size_t{0}, MiB / 2 + 3, MiB - 1})
        EXPECT_TRUE(__asan_address_is_poisoned(block.data + at)) << at;

    const size_t asked = MiB / 2 + 3;
    const BlockPool::Block again = pool.take(asked);
    ASSERT_EQ(again.data, block.data);
    EXPECT_EQ(__asan_region_is_poisoned(again.data, asked), nullptr);
    EXPECT_TRUE(__asan_address_is_poisoned(again.data + asked));
    EXPECT_TRUE(__asan_address_is_poisoned(again.data + MiB - 1));
    pool.giveBack(again);
#endif
}
