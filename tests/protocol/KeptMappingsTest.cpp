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

TEST(KeptMappingsTest, AMessageTakesTheShortestThatHoldsItCutToItsLengthIfItFillsHalf)
{
    KeptMappings kept(64 * MiB, 32 * MiB, 1h);
    const Clock::time_point now{};
    for (const MemoryMapping& one : {mapping(1, 16 * MiB), mapping(2, MiB), mapping(3, 4 * MiB), mapping(4, MiB)})
        EXPECT_TRUE(kept.keep(one, now));
    // Larger than the largest kept: the caller's still.
    EXPECT_FALSE(kept.keep(mapping(5, 33 * MiB), now));

    auto at = [](uintptr_t which, uint64_t offset) {
        return static_cast<uint8_t*>(mapping(which, 0).address) + offset;
    };
    struct Taking {
        uint64_t wanted;
        void* address; // none: nullptr
        uint64_t keptAfter;
    };
    const std::vector<Taking> takings = {
        {MiB, at(2, 0), 21 * MiB},
        // The rest stays, and serves a message it holds; the oldest of two
        // as long first.
        {3 * MiB, at(3, 0), 18 * MiB},
        {MiB, at(3, 3 * MiB), 17 * MiB},
        // Nothing holds it, or only a mapping over twice as long.
        {20 * MiB, nullptr, 17 * MiB},
        {8 * MiB - 4096, nullptr, 17 * MiB},
        {8 * MiB, at(1, 0), 9 * MiB},
        {MiB, at(4, 0), 8 * MiB},
        {8 * MiB, at(1, 8 * MiB), 0},
        {64 << 10, nullptr, 0},
    };
    for (const Taking& taking : takings) {
        EXPECT_EQ(kept.holds(taking.wanted), taking.address != nullptr) << taking.wanted;
        const MemoryMapping taken = kept.reuse(taking.wanted);
        EXPECT_EQ(taken.address, taking.address) << taking.wanted;
        EXPECT_EQ(taken.length, taking.address != nullptr ? taking.wanted : 0) << taking.wanted;
        EXPECT_EQ(kept.bytes(), taking.keptAfter) << taking.wanted;
    }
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
    EXPECT_EQ(kept.reuse(4 * MiB).address, mapping(2, 0).address);
    EXPECT_TRUE(kept.keep(mapping(2, 4 * MiB), start + 3s));
    EXPECT_EQ(kept.nextExpiry(), start + 3500ms);
    EXPECT_EQ(kept.expired(start + 3500ms).address, mapping(3, 0).address);
    EXPECT_EQ(kept.expired(start + 3500ms).address, nullptr);
    EXPECT_EQ(kept.expired(start + 5s).address, mapping(2, 0).address);
    EXPECT_FALSE(kept.nextExpiry());
    EXPECT_TRUE(kept.takeAll().empty());
}
