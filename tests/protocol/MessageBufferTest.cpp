#include "protocol/MessageBuffer.h"

#include "protocol/MemoryGiveBack.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <new>
#include <string>
#include <utility>
#include <vector>

using namespace Vorlanex;

namespace {

constexpr uint64_t kFirstBlock = 64u << 10;

// A byte that tells its place in the message.
uint8_t byteAt(uint64_t at)
{
    return static_cast<uint8_t>(at * 131 + (at >> 12));
}

// The process's address space, as the system counts it.
uint64_t addressSpace()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmSize:") {
            uint64_t kiB = 0;
            status >> kiB;
            return kiB << 10;
        }
        std::getline(status, key);
    }
    return 0;
}

} // namespace

TEST(MessageBufferTest, GrowingKeepsEveryByteThatCame)
{
    MemoryGiveBack giveBack;
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    // Within the first block, and doubled from it to a size no page divides.
    for (uint64_t size : {uint64_t{1000}, kFirstBlock, (uint64_t{8} << 20) + 3}) {
        MessageBuffer buffer(size, std::min(size, kFirstBlock), &giveBack);
        // A page taken right after a mapping's first block, unless another
        // is there already: the mapping cannot grow in place and must move.
        void* blocker = MAP_FAILED;
        if (size > kFirstBlock)
            blocker = ::mmap(const_cast<uint8_t*>(buffer.data()) + kFirstBlock, page, PROT_NONE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        const uint8_t* first = buffer.data();
        std::vector<uint8_t> chunk(4093);
        while (buffer.size() < size) {
            if (buffer.size() == buffer.capacity()) {
                ASSERT_NO_THROW(buffer.grow(std::min(size, 2 * buffer.capacity()))) << size;
            }
            const uint64_t take = std::min<uint64_t>(chunk.size(), buffer.capacity() - buffer.size());
            for (uint64_t k = 0; k < take; ++k)
                chunk[k] = byteAt(buffer.size() + k);
            buffer.append(chunk.data(), take);
        }
        if (blocker != MAP_FAILED)
            ::munmap(blocker, page);
        EXPECT_EQ(buffer.data() != first, size > kFirstBlock) << size;

        // Handed on as a complete message is.
        MessageBuffer message(std::move(buffer));
        EXPECT_EQ(buffer.size(), 0u);
        ASSERT_EQ(message.size(), size);
        EXPECT_EQ(message.capacity(), size);
        // Aligned as the request checker wants it.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(message.data()) % alignof(uint64_t), 0u);
        uint64_t wrong = 0;
        for (uint64_t at = 0; at < size; ++at)
            wrong += message.data()[at] != byteAt(at);
        EXPECT_EQ(wrong, 0u) << size;
    }
}

TEST(MessageBufferTest, AnnouncedBytesTakeNoMemoryUntilTheyCome)
{
    constexpr uint64_t announced = 1ull << 30;
    const uint64_t before = addressSpace();
    ASSERT_GT(before, 0u);
    MessageBuffer buffer(announced, kFirstBlock, nullptr);
    EXPECT_EQ(buffer.capacity(), kFirstBlock);
    EXPECT_LT(addressSpace() - before, 64u << 20);
    buffer.grow(8u << 20);
    EXPECT_EQ(buffer.capacity(), 8u << 20);
    EXPECT_LT(addressSpace() - before, 64u << 20);
}

TEST(MessageBufferTest, MemoryTheSystemRefusesThrowsAndLeavesTheBytesAsTheyWere)
{
    // More than any address space holds.
    constexpr uint64_t huge = 1ull << 60;
    EXPECT_THROW(MessageBuffer(huge, huge - 1, nullptr), std::bad_alloc);

    MessageBuffer buffer(huge, kFirstBlock, nullptr);
    const std::vector<uint8_t> bytes(1000, 0x5A);
    buffer.append(bytes.data(), bytes.size());
    const uint8_t* data = buffer.data();
    EXPECT_THROW(buffer.grow(huge), std::bad_alloc);
    EXPECT_EQ(buffer.data(), data);
    EXPECT_EQ(buffer.capacity(), kFirstBlock);
    ASSERT_EQ(buffer.size(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), buffer.data()));
}

TEST(MessageBufferTest, AMappingDroppedGoesToTheGiveBackAndAMessageGivenAllItsRoomTakesIt)
{
    // It keeps what it is given for as long as the test takes.
    MemoryGiveBack giveBack({}, GiveBackSchedule::threshold, MemoryGiveBack::keptMappings, std::chrono::hours(1));
    constexpr uint64_t MiB = 1u << 20;
    const uint8_t* first = nullptr;
    {
        MessageBuffer grown(MiB, kFirstBlock, &giveBack);
        grown.grow(MiB);
        first = grown.data();
    }
    ASSERT_EQ(giveBack.kept(), MiB);
    // One that grows maps its own: its first block is all it holds.
    MessageBuffer growing(MiB, kFirstBlock, &giveBack);
    EXPECT_NE(growing.data(), first);
    EXPECT_EQ(giveBack.kept(), MiB);

    // Given all its room, it takes the mapping, whole pages of it.
    MessageBuffer next(MiB - 100, MiB - 100, &giveBack);
    EXPECT_EQ(next.data(), first);
    EXPECT_EQ(next.capacity(), MiB - 100);
    EXPECT_EQ(giveBack.kept(), 0u);
    // Dropped as a message cut short is; one of half its length takes the
    // first half, and the rest stays kept.
    next = MessageBuffer();
    MessageBuffer half(MiB / 2, MiB / 2, &giveBack);
    EXPECT_EQ(half.data(), first);
    EXPECT_EQ(giveBack.kept(), MiB / 2);
}
