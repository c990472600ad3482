#include "protocol/PiecewiseUnmap.h"

#include "MappedFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <vector>

using namespace Vorlanex;
using Vorlanex::TestSupport::MappedFile;

TEST(PiecewiseUnmapTest, UnmapsEachMappingWholeAndNothingPastIt)
{
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    // Below one piece, and pieces with a part of one left over, each with a
    // neighbour right after it whose bytes must stay.
    for (const uint64_t length : {3 * page, 2 * PiecewiseUnmap::piece + 5 * page}) {
        MappedFile file(length + page);
        uint8_t* bytes = file.address();
        ASSERT_NE(bytes, nullptr);
        bytes[0] = 1;
        bytes[length - 1] = 1;
        bytes[length] = 0x5A;

        PiecewiseUnmap::unmap(std::vector<MemoryMapping>{{bytes, length}});
        ASSERT_EQ(file.mapped(), (std::vector<MappedFile::Part>{{length, page}})) << length;
        EXPECT_EQ(bytes[length], 0x5A) << length;
    }
}
