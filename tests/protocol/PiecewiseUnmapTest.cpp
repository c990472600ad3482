#include "protocol/PiecewiseUnmap.h"

#include "MappedPages.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

using namespace Vorlanex;

TEST(PiecewiseUnmapTest, UnmapsEachMappingWholeAndNothingPastIt)
{
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    // Below one piece, and pieces with a part of one left over, each with a
    // neighbour right after it whose bytes must stay.
    for (const uint64_t length : {3 * page, 2 * PiecewiseUnmap::piece + 5 * page}) {
        void* area = ::mmap(nullptr, length + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(area, MAP_FAILED);
        auto* bytes = static_cast<uint8_t*>(area);
        bytes[0] = 1;
        bytes[length - 1] = 1;
        bytes[length] = 0x5A;

        PiecewiseUnmap::unmap(std::vector<MemoryMapping>{{area, length}});
        EXPECT_TRUE(TestSupport::MappedPages::none(area, length)) << length;
        EXPECT_EQ(bytes[length], 0x5A) << length;
        ::munmap(bytes + length, page);
    }
}
