#include "protocol/UnmapBatch.h"

#include "protocol/ConnectionMemory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

using namespace Vorlanex;

namespace {

const size_t kPage = static_cast<size_t>(::sysconf(_SC_PAGESIZE));

// The pages of length bytes from address.
std::pair<uint8_t*, size_t> pagesOf(const void* address, size_t length)
{
    const auto start = reinterpret_cast<uintptr_t>(address) / kPage * kPage;
    const auto end = (reinterpret_cast<uintptr_t>(address) + length + kPage - 1) / kPage * kPage;
    return {reinterpret_cast<uint8_t*>(start), end - start};
}

// Whether every page of them is mapped.
bool mapped(const void* address, size_t length)
{
    const auto [start, bytes] = pagesOf(address, length);
    std::vector<unsigned char> resident(bytes / kPage);
    return ::mincore(start, bytes, resident.data()) == 0;
}

// Whether no page of them is (mincore fails on the first unmapped page).
bool unmapped(const void* address, size_t length)
{
    const auto [start, bytes] = pagesOf(address, length);
    for (size_t at = 0; at < bytes; at += kPage) {
        unsigned char resident = 0;
        if (::mincore(start + at, kPage, &resident) == 0 || errno != ENOMEM)
            return false;
    }
    return true;
}

TEST(UnmapBatchTest, NeighboursNotedInAnyOrderGoInOneCall)
{
    // Eight pages side by side, noted as five mappings out of order, and one
    // mapping apart from them (a page between is kept out of both).
    auto* region = static_cast<uint8_t*>(
        ::mmap(nullptr, 10 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(region, MAP_FAILED);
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
    EXPECT_TRUE(mapped(region, 10 * kPage));

    EXPECT_EQ(batch.unmap(), 2u);
    EXPECT_TRUE(batch.empty());
    EXPECT_TRUE(unmapped(region, 8 * kPage));
    EXPECT_TRUE(unmapped(apart.address, kPage));
    EXPECT_TRUE(mapped(region + 8 * kPage, kPage));
    ::munmap(region + 8 * kPage, kPage);
}

TEST(UnmapBatchTest, AConnectionsChunksGivenBackWhereABatchIsOpenWaitForIt)
{
    // Chunks of two pools and a block of its own, from the system (blocks
    // too large for its first chunk, which is part of the object).
    auto memory = ConnectionMemory::create(nullptr);
    std::vector<void*> blocks{memory->allocate(3000, 8), memory->allocate(8000, 8),
                              memory->allocate(ConnectionMemory::largestBlock + 1, 8)};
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
        EXPECT_TRUE(mapped(block, 1));
    EXPECT_GE(batch.unmap(), 1u);
    for (void* block : blocks)
        EXPECT_TRUE(unmapped(block, 1));

    // On another thread, with no batch open there, they go at once.
    auto other = ConnectionMemory::create(nullptr);
    void* block = other->allocate(3000, 8);
    {
        UnmapBatch::Open open(batch);
        std::thread([&other] {
            while (!other->empty())
                other->freeSome(1);
        }).join();
    }
    EXPECT_TRUE(batch.empty());
    EXPECT_TRUE(unmapped(block, 1));
}

} // namespace
