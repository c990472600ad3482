#include "protocol/ConnectionMemory.h"

#include "protocol/MemoryGiveBack.h"

#include "FailingAllocations.h"
#include "HeldTrim.h"
#include "WatchedChunks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <thread>
#include <vector>

using namespace Vorlanex;

namespace {

// What the memory gives out must be what blockBytes says, for the accounts
// of the connections to be true.
TEST(ConnectionMemoryTest, BlocksTakeWhatTheirSizeCountsAndComeBackForTheNext)
{
    TestSupport::WatchedChunks chunks;
    auto memory = ConnectionMemory::create(nullptr, &chunks);
    for (const uint64_t bytes : {1u, 16u, 17u, 40u, 129u, 600u, 1100u, 3000u, 4097u, 10000u, 65536u}) {
        SCOPED_TRACE(bytes);
        void* first = memory->allocate(bytes, 8);
        void* second = memory->allocate(bytes, 8);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
        EXPECT_EQ(static_cast<uint8_t*>(second) - static_cast<uint8_t*>(first),
                  static_cast<std::ptrdiff_t>(ConnectionMemory::blockBytes(bytes)));
        EXPECT_EQ(memory->inUse(), 2 * ConnectionMemory::blockBytes(bytes));
        EXPECT_GE(chunks.live(), memory->inUse());
        memory->deallocate(second, bytes, 8);
        // Kept for the next block of its size, not given back.
        const uint64_t mapped = chunks.live();
        EXPECT_EQ(memory->allocate(bytes, 8), second);
        EXPECT_EQ(chunks.live(), mapped);
        memory->deallocate(second, bytes, 8);
        memory->deallocate(first, bytes, 8);
        EXPECT_EQ(memory->inUse(), 0u);
    }

    // Past the largest pool's block: a mapping of its own, gone as it is freed.
    const uint64_t before = chunks.live();
    const uint64_t large = ConnectionMemory::largestBlock + 1;
    void* block = memory->allocate(large, 8);
    EXPECT_EQ(chunks.live(), before + ConnectionMemory::blockBytes(large));
    memory->deallocate(block, large, 8);
    EXPECT_EQ(chunks.live(), before);

    // Unmapped whole once nothing holds a block of it.
    EXPECT_FALSE(memory->empty());
    while (!memory->empty())
        memory->freeSome(1);
    EXPECT_EQ(chunks.live(), 0u);
}

TEST(ConnectionMemoryTest, MemoryTheSystemRefusesThrowsAndChangesNothing)
{
    auto memory = ConnectionMemory::create(nullptr, FaultTest::failingMemory());
    std::vector<std::pair<void*, uint64_t>> blocks;
    auto refusedThenGiven = [&](uint64_t bytes) {
        const uint64_t mapped = memory->mapped();
        const uint64_t inUse = memory->inUse();
        {
            FaultTest::FailingAllocation failing(0);
            EXPECT_THROW((void)memory->allocate(bytes, 8), std::bad_alloc) << bytes;
        }
        EXPECT_EQ(memory->mapped(), mapped) << bytes;
        EXPECT_EQ(memory->inUse(), inUse) << bytes;
        blocks.emplace_back(memory->allocate(bytes, 8), bytes);
    };
    // A pool's first chunk, then its next once the first is used up (64 KiB
    // of 48-byte blocks after the chunk's record), and a block of its own.
    refusedThenGiven(48);
    const uint64_t firstChunk = memory->mapped();
    for (int k = 1; k < (64 * 1024 - 64) / 48; ++k)
        blocks.emplace_back(memory->allocate(48, 8), 48);
    EXPECT_EQ(memory->mapped(), firstChunk);
    refusedThenGiven(48);
    EXPECT_GT(memory->mapped(), firstChunk);
    refusedThenGiven(ConnectionMemory::largestBlock * 2);

    for (const auto& [block, bytes] : blocks)
        memory->deallocate(block, bytes, 8);
    EXPECT_EQ(memory->inUse(), 0u);
}

TEST(ConnectionMemoryTest, TheLastHolderLettingItGoHandsItToTheGiveBacksThread)
{
    TestSupport::WatchedChunks chunks;
    TestSupport::HeldTrim trim;
    MemoryGiveBack giveBack([&trim] { trim(); }, 1, 0);
    TestSupport::TrimRelease guard{trim};
    // Its thread is busy with a trim.
    giveBack.closed(1);
    ASSERT_TRUE(trim.waitStarted());

    auto memory = ConnectionMemory::create(&giveBack, &chunks);
    memory->deallocate(memory->allocate(100, 8), 100, 8);
    const uint64_t mapped = chunks.live();
    ASSERT_GT(mapped, 0u);
    memory.reset();
    EXPECT_EQ(giveBack.dropped(), 1u);
    EXPECT_EQ(chunks.live(), mapped);

    trim.release();
    ASSERT_TRUE(SocketTest::eventually([&] { return giveBack.freed() == 1; }));
    EXPECT_EQ(chunks.live(), 0u);
    for (const std::thread::id thread : chunks.freeingThreads())
        EXPECT_NE(thread, std::this_thread::get_id());
}

} // namespace
