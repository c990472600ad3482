#include "protocol/KeptMappings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

using namespace Vorlanex;
using namespace std::chrono_literals;

namespace {

using Clock = KeptMappings::Clock;

constexpr uint64_t MiB = 1ull << 20;

// Stand-ins: the policy never touches the memory.
MemoryMapping mapping(uintptr_t at, uint64_t length)
{
    return {reinterpret_cast<void*>(at << 32), length};
}

} // namespace

TEST(KeptMappingsTest, TheNextMessageTakesTheShortestThatHoldsItWholeElseTheLongest)
{
    KeptMappings kept(64 * MiB, 32 * MiB, 1h);
    const Clock::time_point now{};
    for (const MemoryMapping& one : {mapping(1, 16 * MiB), mapping(2, MiB), mapping(3, 4 * MiB), mapping(4, MiB)})
        EXPECT_TRUE(kept.keep(one, now));
    // Larger than the largest kept: the caller's still.
    EXPECT_FALSE(kept.keep(mapping(5, 33 * MiB), now));

    EXPECT_EQ(kept.reuse(3 * MiB, 64 << 10).address, mapping(3, 0).address);
    EXPECT_EQ(kept.reuse(MiB, 64 << 10).address, mapping(2, 0).address);
    // None holds 20 MiB: the longest, which grows the least.
    EXPECT_EQ(kept.reuse(20 * MiB, 64 << 10).address, mapping(1, 0).address);
    EXPECT_EQ(kept.reuse(20 * MiB, 2 * MiB).address, nullptr);
    EXPECT_EQ(kept.reuse(MiB, MiB).address, mapping(4, 0).address);
    EXPECT_EQ(kept.reuse(64 << 10, 64 << 10).address, nullptr);
}

TEST(KeptMappingsTest, TheOldestGoPastTheBoundAndEachOnceIdle)
{
    // The policy reads no clock: every instant is one the test names, so
    // that the idle time is judged the same on any machine.
    KeptMappings kept(8 * MiB, 8 * MiB, 2s);
    const Clock::time_point start{};
    EXPECT_FALSE(kept.nextExpiry());
    EXPECT_TRUE(kept.keep(mapping(1, 4 * MiB), start));
    EXPECT_TRUE(kept.keep(mapping(2, 4 * MiB), start + 1s));
    EXPECT_EQ(kept.overflow().address, nullptr);
    EXPECT_TRUE(kept.keep(mapping(3, 2 * MiB), start + 1500ms));
    EXPECT_EQ(kept.overflow().address, mapping(1, 0).address);
    EXPECT_EQ(kept.overflow().address, nullptr);

    // Idle for 2 s, the oldest first; one taken and kept again starts anew.
    EXPECT_EQ(kept.nextExpiry(), start + 3s);
    EXPECT_EQ(kept.expired(start + 2999ms).address, nullptr);
    EXPECT_EQ(kept.reuse(4 * MiB, 4 * MiB).address, mapping(2, 0).address);
    EXPECT_TRUE(kept.keep(mapping(2, 4 * MiB), start + 3s));
    EXPECT_EQ(kept.nextExpiry(), start + 3500ms);
    EXPECT_EQ(kept.expired(start + 3500ms).address, mapping(3, 0).address);
    EXPECT_EQ(kept.expired(start + 3500ms).address, nullptr);
    EXPECT_EQ(kept.expired(start + 5s).address, mapping(2, 0).address);
    EXPECT_FALSE(kept.nextExpiry());
    EXPECT_TRUE(kept.takeAll().empty());
}
