/*
 * Checks a pool of four buffers: it hands out at most four, takes them back in the order they were
 * released and clears them, and refuses any release it did not hand out or already holds. It also
 * checks that a lone buffer's read room stops at the end of its storage.
 */
#include "protocol/SequentialBufferPool.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vorlanex;

namespace {
using Pool = SequentialBufferPool<4, 16>;
}

TEST(SequentialBufferPoolTest, HandsBuffersOutFirstInFirstOut)
{
    Pool pool;
    std::vector<Pool::Buffer*> taken;
    for (int i = 0; i < 4; ++i)
        taken.push_back(pool.take());
    for (auto* buffer : taken)
        ASSERT_NE(buffer, nullptr);
    // A fifth take finds the pool empty and gets null rather than a buffer that is already out.
    EXPECT_EQ(pool.take(), nullptr);
    EXPECT_EQ(pool.available(), 0u);

    // Released buffers come back in the order they were released, cleared.
    taken[2]->start = 3;
    taken[2]->count = 5;
    EXPECT_TRUE(pool.release(taken[2]));
    EXPECT_TRUE(pool.release(taken[0]));
    EXPECT_EQ(taken[2]->start, 0u);
    EXPECT_EQ(taken[2]->count, 0u);
    EXPECT_EQ(pool.take(), taken[2]);
    EXPECT_EQ(pool.take(), taken[0]);
    EXPECT_EQ(pool.take(), nullptr);
}

TEST(SequentialBufferPoolTest, RefusesASecondReleaseAndForeignBuffers)
{
    Pool pool;
    Pool::Buffer* buffer = pool.take();
    Pool::Buffer stranger;
    EXPECT_TRUE(pool.release(buffer));
    EXPECT_FALSE(pool.release(buffer)); // would hand it to two connections
    EXPECT_FALSE(pool.release(&stranger));
    EXPECT_FALSE(pool.release(nullptr));
    // The three refused releases added nothing: the count is four again, just the one buffer taken
    // and given back.
    EXPECT_EQ(pool.available(), 4u);
}

TEST(SequentialBufferPoolTest, ReadRoomEndsAtTheStorageEnd)
{
    SequentialBuffer<16> buffer;
    EXPECT_EQ(buffer.writePosition(), 0u);
    EXPECT_EQ(buffer.room(), 16u);
    buffer.count = 7;
    EXPECT_EQ(buffer.writePosition(), 7u);
    // Nothing has been consumed yet, so the room is the storage left after the kept bytes: 16 - 7
    // = 9.
    EXPECT_EQ(buffer.room(), 9u);
    // Full: no room rather than a read over the kept bytes.
    buffer.start = 4;
    buffer.count = 12;
    // Here start 4 plus count 12 reaches 16, the storage end, so room is 0.
    EXPECT_EQ(buffer.room(), 0u);
}
