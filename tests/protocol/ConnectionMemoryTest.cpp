#include "protocol/ConnectionMemory.h"

#include "protocol/MemoryGiveBack.h"

#include "FailingAllocations.h"
#include "HeldTrim.h"
#include "WatchedChunks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <thread>
#include <vector>

using namespace Vorlanex;

namespace {

constexpr uint64_t chunk = ConnectionMemory::chunkBytes;

// Blocks of one size taken from a memory, given back in any order.
class Blocks {
public:
    Blocks(ConnectionMemory& memory, uint64_t bytes) : _memory(memory), _bytes(bytes) {}
    ~Blocks() { freeIf([](size_t) { return true; }); }
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;

    void take(size_t count)
    {
        for (size_t k = 0; k < count; ++k)
            _blocks.push_back(_memory.allocate(_bytes, 8));
    }
    // Gives back the blocks whose index is chosen.
    template <typename Choose>
    void freeIf(Choose choose)
    {
        std::vector<void*> kept;
        for (size_t k = 0; k < _blocks.size(); ++k) {
            if (_blocks[k] != nullptr && choose(k))
                _memory.deallocate(_blocks[k], _bytes, 8);
            else if (_blocks[k] != nullptr)
                kept.push_back(_blocks[k]);
        }
        _blocks = kept;
    }
    size_t count() const { return _blocks.size(); }

private:
    ConnectionMemory& _memory;
    const uint64_t _bytes;
    std::vector<void*> _blocks;
};

// What the memory gives out must be what blockBytes says, for the accounts
// of the connections to be true.
TEST(ConnectionMemoryTest, BlocksTakeWhatTheirSizeCountsAndComeBackForTheNext)
{
    TestSupport::WatchedChunks chunks;
    auto memory = ConnectionMemory::create(nullptr, &chunks);
    for (const uint64_t bytes : {1u, 16u, 17u, 40u, 129u, 600u, 1100u, 3000u, 4097u, 10000u, 65536u}) {
        SCOPED_TRACE(bytes);
        auto* one = static_cast<uint8_t*>(memory->allocate(bytes, 8));
        auto* two = static_cast<uint8_t*>(memory->allocate(bytes, 8));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(one) % 16, 0u);
        EXPECT_GE(static_cast<uint64_t>(std::max(one, two) - std::min(one, two)), ConnectionMemory::blockBytes(bytes));
        EXPECT_EQ(memory->inUse(), 2 * ConnectionMemory::blockBytes(bytes));
        EXPECT_GE(chunks.live() + ConnectionMemory::firstChunkBytes, memory->inUse());
        memory->deallocate(two, bytes, 8);
        // Kept for the next block of its size, not given back.
        const uint64_t mapped = chunks.live();
        EXPECT_EQ(memory->allocate(bytes, 8), two);
        EXPECT_EQ(chunks.live(), mapped);
        memory->deallocate(two, bytes, 8);
        memory->deallocate(one, bytes, 8);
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

// What it keeps free is what the connection counts against its hold: the
// blocks given back, and the chunks kept whole once all their blocks are.
TEST(ConnectionMemoryTest, KeptCountsTheBlocksGivenBackAndTheChunksKeptWhole)
{
    auto memory = ConnectionMemory::create(nullptr);
    constexpr uint64_t bytes = 4096; // past the first chunk's blocks
    constexpr size_t perChunk = (chunk - 64) / bytes;
    Blocks blocks(*memory, bytes);
    blocks.take(4 * perChunk);
    EXPECT_EQ(memory->kept(), 0u);
    const uint64_t mapped = memory->mapped();
    EXPECT_EQ(mapped, 4 * chunk);

    // One block of each chunk lives on: the others are kept for the pool.
    blocks.freeIf([](size_t k) { return k % perChunk != 0; });
    EXPECT_EQ(memory->kept(), 4 * (perChunk - 1) * bytes);
    EXPECT_EQ(memory->mapped(), mapped);
    // Taken again before any new chunk.
    blocks.take(perChunk - 1);
    EXPECT_EQ(memory->kept(), 3 * (perChunk - 1) * bytes);
    EXPECT_EQ(memory->mapped(), mapped);

    // Chunks whose blocks are all free: two are kept whole, the others go.
    blocks.freeIf([](size_t) { return true; });
    EXPECT_EQ(memory->inUse(), 0u);
    EXPECT_EQ(memory->kept(), ConnectionMemory::spareChunks * chunk);
    EXPECT_EQ(memory->mapped(), ConnectionMemory::spareChunks * chunk);

    // A kept chunk serves any pool, once the first chunk (part of the
    // memory, never mapped) is cut whole.
    Blocks other(*memory, 100);
    other.take(ConnectionMemory::firstChunkBytes / 112 + 1);
    EXPECT_EQ(memory->mapped(), ConnectionMemory::spareChunks * chunk);
    EXPECT_EQ(memory->kept(), (ConnectionMemory::spareChunks - 1) * chunk);
}

// A connection that held the most it may of one size, then of another, and
// so on, maps what it holds now, not the most it held of each size.
TEST(ConnectionMemoryTest, WhatItMapsFollowsWhatItHoldsWhateverTheOrderOfSizes)
{
    constexpr uint64_t most = 4u << 20;
    const std::vector<uint64_t> ascending{16,  32,  48,   64,   80,   96,   112,  128,   192,   256,   320,   384,
                                          448, 512, 768, 1024, 1536, 2048, 3072, 4096, 8192, 16384, 32768, 65536};
    const std::vector<uint64_t> descending(ascending.rbegin(), ascending.rend());
    std::vector<uint64_t> alternating;
    for (size_t k = 0; k < ascending.size() / 2; ++k) {
        alternating.push_back(ascending[k]);
        alternating.push_back(ascending[ascending.size() - 1 - k]);
    }
    // A chunk holds three of the largest blocks at least, and one not cut
    // whole may be left of each pool; what is kept idle is the chunks kept
    // whole.
    const uint64_t idle = ConnectionMemory::spareChunks * chunk;
    const uint64_t bound = most * 4 / 3 + chunk + idle;
    for (const auto& order : {ascending, descending, alternating}) {
        auto memory = ConnectionMemory::create(nullptr);
        for (const uint64_t bytes : order) {
            SCOPED_TRACE(bytes);
            {
                Blocks blocks(*memory, bytes);
                blocks.take(most / bytes);
                EXPECT_LE(memory->mapped(), bound);
            }
            EXPECT_EQ(memory->inUse(), 0u);
            EXPECT_LE(memory->mapped(), idle);
        }
    }

    // Sizes in turn, the oldest blocks freed as new ones of another size
    // come: never more than most in use.
    auto memory = ConnectionMemory::create(nullptr);
    std::vector<std::pair<void*, uint64_t>> live;
    size_t oldest = 0;
    uint64_t inUse = 0;
    for (size_t k = 0; k < 20000; ++k) {
        const uint64_t bytes = ascending[(k * 7) % ascending.size()];
        live.emplace_back(memory->allocate(bytes, 8), bytes);
        inUse += bytes;
        for (; inUse > most; ++oldest) {
            memory->deallocate(live[oldest].first, live[oldest].second, 8);
            inUse -= live[oldest].second;
        }
        ASSERT_LE(memory->mapped(), bound + ascending.size() * chunk) << k;
    }
    for (; oldest < live.size(); ++oldest)
        memory->deallocate(live[oldest].first, live[oldest].second, 8);
    EXPECT_LE(memory->mapped(), idle);
}

TEST(ConnectionMemoryTest, MemoryTheSystemRefusesThrowsAndChangesNothing)
{
    auto memory = ConnectionMemory::create(nullptr, FaultTest::failingMemory());
    std::vector<std::pair<void*, uint64_t>> blocks;
    auto refusedThenGiven = [&](uint64_t bytes) {
        const uint64_t mapped = memory->mapped();
        const uint64_t inUse = memory->inUse();
        const uint64_t kept = memory->kept();
        {
            FaultTest::FailingAllocation failing(0);
            EXPECT_THROW((void)memory->allocate(bytes, 8), std::bad_alloc) << bytes;
        }
        EXPECT_EQ(memory->mapped(), mapped) << bytes;
        EXPECT_EQ(memory->inUse(), inUse) << bytes;
        EXPECT_EQ(memory->kept(), kept) << bytes;
        blocks.emplace_back(memory->allocate(bytes, 8), bytes);
    };
    // A pool's first chunk, then its next once the first is cut whole, and
    // a block of its own.
    refusedThenGiven(4096);
    EXPECT_EQ(memory->mapped(), chunk);
    for (uint64_t k = 1; k < (chunk - 64) / 4096; ++k)
        blocks.emplace_back(memory->allocate(4096, 8), 4096);
    EXPECT_EQ(memory->mapped(), chunk);
    refusedThenGiven(4096);
    EXPECT_EQ(memory->mapped(), 2 * chunk);
    // The first chunk's blocks map nothing, and cannot be refused.
    blocks.emplace_back(memory->allocate(48, 8), 48);
    EXPECT_EQ(memory->mapped(), 2 * chunk);
    refusedThenGiven(ConnectionMemory::largestBlock * 2);
    // Past the alignment of a block of its own.
    EXPECT_THROW((void)memory->allocate(64, 128), std::bad_alloc);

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
    memory->deallocate(memory->allocate(10000, 8), 10000, 8);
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
