#include "protocol/UnmapBatch.h"

#include "protocol/ConnectionMemory.h"

#include "MappedFile.h"
#include "MappedPages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <thread>
#include <vector>

using namespace Vorlanex;
using Vorlanex::TestSupport::MappedFile;
using Vorlanex::TestSupport::MappedPages;

namespace {

const size_t kPage = static_cast<size_t>(::sysconf(_SC_PAGESIZE));

TEST(UnmapBatchTest, NeighboursNotedInAnyOrderGoInOneCall)
{
    // Eight pages side by side, noted as five mappings out of order, and one
    // mapping apart from them (a page between is kept out of both).
    MappedFile file(10 * kPage);
    uint8_t* region = file.address();
    ASSERT_NE(region, nullptr);
    for (size_t page = 0; page < 10; ++page)
        region[page * kPage] = 1;
    const std::vector<MemoryMapping> neighbours{
        {region + 5 * kPage, kPage}, {region, 2 * kPage}, {region + 6 * kPage, 2 * kPage},
        {region + 2 * kPage, kPage}, {region + 3 * kPage, 2 * kPage}};
    const MemoryMapping apart{region + 9 * kPage, kPage};

    UnmapBatch batch;
    // Nothing is noted where no batch is open.
    EXPECT_FALSE(UnmapBatch::note(apart));
    {
        UnmapBatch::Open open(batch);
        for (const MemoryMapping& mapping : neighbours)
            EXPECT_TRUE(UnmapBatch::note(mapping));
        EXPECT_TRUE(UnmapBatch::note(apart));
    }
    EXPECT_FALSE(UnmapBatch::note(apart));
    EXPECT_EQ(batch.bytes(), 9 * kPage);
    // Noted, not unmapped.
    EXPECT_EQ(file.mapped(), (std::vector<MappedFile::Part>{{0, 10 * kPage}}));

    EXPECT_EQ(batch.unmap(), 2u);
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(file.mapped(), (std::vector<MappedFile::Part>{{8 * kPage, kPage}}));
}

TEST(UnmapBatchTest, AConnectionsChunksGivenBackWhereABatchIsOpenWaitForIt)
{
    // Chunks of two pools and a block of its own, from the system (blocks
    // too large for its first chunk, which is part of the object).
    auto memory = ConnectionMemory::create(nullptr);
    std::vector<void*> blocks{memory->allocate(3000, 8), memory->allocate(8000, 8),
                              memory->allocate(ConnectionMemory::largestBlock + 1, 8)};
    for (void* block : blocks)
        MappedPages::mark(block);
    const uint64_t length = memory->mapped();

    UnmapBatch batch;
    {
        UnmapBatch::Open open(batch);
        // Whole, as the give-back frees a dropped connection's memory.
        while (!memory->empty())
            memory->freeSome(1);
    }
    EXPECT_EQ(batch.bytes(), length);
    for (void* block : blocks)
        EXPECT_TRUE(MappedPages::marked(block));
    EXPECT_GE(batch.unmap(), 1u);
    for (void* block : blocks)
        EXPECT_FALSE(MappedPages::marked(block));

    // On another thread, with no batch open there, they go at once.
    auto other = ConnectionMemory::create(nullptr);
    void* block = other->allocate(3000, 8);
    MappedPages::mark(block);
    {
        UnmapBatch::Open open(batch);
        std::thread([&other] {
            while (!other->empty())
                other->freeSome(1);
        }).join();
    }
    EXPECT_TRUE(batch.empty());
    EXPECT_FALSE(MappedPages::marked(block));
}

} // namespace
