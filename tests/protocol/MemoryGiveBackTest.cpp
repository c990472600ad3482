#include "protocol/MemoryGiveBack.h"

#include "protocol/ConnectionMemory.h"

#include "HeldTrim.h"
#include "MappedPages.h"
#include "SocketTestSupport.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;
using namespace std::chrono_literals;

// When a trim runs is the schedule's (GiveBackScheduleTest); these are the
// thread's part, on the steady clock as the program has it.

namespace {

constexpr uint64_t kThreshold = 16ull << 20;

// Stands for a request or reply of a dropped connection: notes the threads
// it is freed on, and the order of the give-back's work.
class Journal {
public:
    void note(const std::string& event)
    {
        std::lock_guard lock(_mutex);
        _events.push_back(event);
        if (event == "free")
            _freeingThreads.push_back(std::this_thread::get_id());
    }
    std::vector<std::string> events() const
    {
        std::lock_guard lock(_mutex);
        return _events;
    }
    std::vector<std::thread::id> freeingThreads() const
    {
        std::lock_guard lock(_mutex);
        return _freeingThreads;
    }

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _events;
    std::vector<std::thread::id> _freeingThreads;
};

struct Block {
    explicit Block(Journal& journal) : journal(&journal) {}
    Block(Block&& other) noexcept : journal(std::exchange(other.journal, nullptr)) {}
    Block& operator=(Block&&) = delete;
    ~Block()
    {
        if (journal != nullptr)
            journal->note("free");
    }
    Journal* journal;
};

// A mapping of length bytes never touched: it takes no memory.
MemoryGiveBack::Mapping untouched(uint64_t length)
{
    void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return {address == MAP_FAILED ? nullptr : address, length};
}

// Stands for what a dropped connection held that takes long to free: all
// of it goes in one piece, once hold lets it. Hold is shared with it, for a
// give-back whose thread outlives the test (the program's).
class SlowDropped final : public IDroppedMemory {
public:
    explicit SlowDropped(std::shared_ptr<HeldTrim> hold) : _hold(std::move(hold)) {}
    uint64_t freeSome(uint64_t) override
    {
        (*_hold)();
        _freed = true;
        return 1;
    }
    bool empty() const override { return _freed; }

private:
    const std::shared_ptr<HeldTrim> _hold;
    bool _freed = false;
};

} // namespace

TEST(MemoryGiveBackTest, ATrimDueRunsOnItsOwn)
{
    std::atomic<int> counted{0};
    MemoryGiveBack giveBack([&counted] { ++counted; });
    giveBack.closed(kThreshold);
    ASSERT_TRUE(SocketTest::eventually([&] { return giveBack.given() == 1; }));
    EXPECT_EQ(counted, 1);
}

TEST(MemoryGiveBackTest, ATrimServesTheConnectionsClosedBeforeItBegan)
{
    HeldTrim trim;
    MemoryGiveBack giveBack([&trim] { trim(); });
    TrimRelease guard{trim};
    giveBack.closed(kThreshold / 2);
    giveBack.closed(kThreshold / 2);
    ASSERT_TRUE(trim.waitStarted());
    // Closed while it runs, too little for another to be due.
    giveBack.closed(1);
    EXPECT_EQ(giveBack.served(), 0u);
    trim.release();
    ASSERT_TRUE(SocketTest::eventually([&] { return giveBack.given() == 1; }));
    EXPECT_EQ(giveBack.served(), 2u);
}

TEST(MemoryGiveBackTest, GoingAwayWaitsForTheTrimUnderWayAndRunsNoneThatIsDue)
{
    HeldTrim trim;
    auto giveBack = std::make_unique<MemoryGiveBack>([&trim] { trim(); });
    std::atomic<bool> leaving{false};
    std::thread releaser;
    // Whatever happens, the trim is released before the give-back goes.
    struct Release {
        HeldTrim& trim;
        std::thread& releaser;
        ~Release()
        {
            trim.release();
            if (releaser.joinable())
                releaser.join();
        }
    } guard{trim, releaser};

    giveBack->closed(kThreshold);
    ASSERT_TRUE(trim.waitStarted());
    // Due again once this one has ended.
    giveBack->closed(kThreshold);
    // Released once the destructor has begun: a release before it waits
    // only makes this test see less, never fail wrongly.
    releaser = std::thread([&] {
        while (!leaving)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(100ms);
        trim.release();
    });
    leaving = true;
    giveBack.reset();
    EXPECT_EQ(trim.ended(), 1);
    EXPECT_EQ(trim.started(), 1);
}

TEST(MemoryGiveBackTest, AMappingIsUnmappedOnItsThreadNotByTheCaller)
{
    HeldTrim trim;
    // It keeps no mapping for the next messages.
    MemoryGiveBack giveBack([&trim] { trim(); }, kThreshold, 0);
    // Released before the give-back goes, which waits for the trim.
    TrimRelease guard{trim};
    // Its thread is busy with a trim.
    giveBack.closed(kThreshold);
    ASSERT_TRUE(trim.waitStarted());

    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t length = 256 * page;
    void* mapping = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    static_cast<uint8_t*>(mapping)[0] = 1;
    giveBack.release({mapping, length});
    // The caller went on at once: the pages are still there.
    std::vector<unsigned char> resident(length / page);
    EXPECT_EQ(::mincore(mapping, length, resident.data()), 0);
    EXPECT_EQ(giveBack.unmapped(), 0u);

    trim.release();
    ASSERT_TRUE(SocketTest::eventually([&] { return giveBack.unmapped() == 1; }));
}

TEST(MemoryGiveBackTest, MappingsAreKeptForTheNextMessagesWithinTheirBoundUntilATrim)
{
    std::atomic<int> trims{0};
    // It keeps what it is given for as long as the test takes.
    MemoryGiveBack giveBack([&trims] { ++trims; }, kThreshold, 1u << 20, std::chrono::hours(1));
    const MemoryGiveBack::Mapping half = untouched(512u << 10);
    const MemoryGiveBack::Mapping more = untouched(768u << 10);
    const MemoryGiveBack::Mapping over = untouched(2u << 20);
    ASSERT_NE(half.address, nullptr);
    ASSERT_NE(more.address, nullptr);
    ASSERT_NE(over.address, nullptr);

    giveBack.release(half);
    EXPECT_EQ(giveBack.reuse(1u << 20).address, nullptr); // too short
    EXPECT_EQ(giveBack.reuse(half.length).address, half.address);
    EXPECT_EQ(giveBack.reuse(half.length).address, nullptr); // taken
    // Past the bound the oldest goes, and one larger than it is not kept.
    giveBack.release(half);
    giveBack.release(more);
    giveBack.release(over);
    ASSERT_TRUE(SocketTest::eventually([&] { return giveBack.unmapped() == 2; }));
    EXPECT_EQ(giveBack.kept(), more.length);
    const MemoryGiveBack::Mapping kept = giveBack.reuse(more.length);
    EXPECT_EQ(kept.address, more.address);
    EXPECT_EQ(kept.length, more.length);

    // A trim takes what is kept back to the system with it.
    giveBack.release(kept);
    giveBack.closed(kThreshold);
    ASSERT_TRUE(SocketTest::eventually([&] { return giveBack.given() == 1; }));
    EXPECT_EQ(giveBack.unmapped(), 3u);
    EXPECT_EQ(trims, 1);
    EXPECT_EQ(giveBack.kept(), 0u);
}

TEST(MemoryGiveBackTest, WhatADroppedConnectionHeldIsFreedOnItsThreadBeforeTheTrimDue)
{
    Journal journal;
    HeldTrim trim;
    MemoryGiveBack giveBack(
        [&] {
            trim();
            journal.note("trim");
        },
        kThreshold, 0);
    // Released before the give-back goes, which waits for the trim.
    TrimRelease guard{trim};
    // Its thread is busy with a trim.
    giveBack.closed(kThreshold);
    ASSERT_TRUE(trim.waitStarted());

    // Five blocks of half a piece each, and a trim due once this one ends.
    std::deque<Block> blocks;
    for (int k = 0; k < 5; ++k)
        blocks.emplace_back(journal);
    giveBack.drop(blocks, [](const Block&) { return MemoryGiveBack::droppedPiece / 2; });
    giveBack.closed(kThreshold);
    // The caller went on at once, and freed nothing.
    EXPECT_TRUE(blocks.empty());
    EXPECT_EQ(giveBack.dropped(), 1u);
    EXPECT_EQ(giveBack.freed(), 0u);
    EXPECT_TRUE(journal.events().empty());

    trim.release();
    ASSERT_TRUE(SocketTest::eventually([&] { return giveBack.given() == 2; }));
    EXPECT_EQ(giveBack.freed(), 1u);
    // The trim due waited until all was freed.
    EXPECT_EQ(journal.events(), (std::vector<std::string>{"trim", "free", "free", "free", "free", "free", "trim"}));
    for (const std::thread::id thread : journal.freeingThreads())
        EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(MemoryGiveBackTest, WhatIsDroppedFromAMemoryNothingElseHoldsIsLeftInIt)
{
    HeldTrim trim;
    MemoryGiveBack giveBack([&trim] { trim(); }, kThreshold, 0);
    TrimRelease guard{trim};
    // Its thread is busy with a trim.
    giveBack.closed(kThreshold);
    ASSERT_TRUE(trim.waitStarted());

    // Two connections' memory, each with its requests and its replies (none
    // holding anything apart from it); the first connection stays, the
    // second goes once they are dropped.
    Journal staying;
    Journal gone;
    auto stays = std::make_shared<std::pmr::monotonic_buffer_resource>();
    auto goes = std::make_shared<std::pmr::monotonic_buffer_resource>();
    auto cost = [](const Block&) { return uint64_t{64}; };
    auto apart = [](const Block&) { return false; };
    for (auto [memory, journal] : {std::pair{stays, &staying}, std::pair{goes, &gone}}) {
        std::pmr::deque<Block> requests(memory.get());
        std::pmr::deque<Block> replies(memory.get());
        for (int k = 0; k < 3; ++k) {
            requests.emplace_back(*journal);
            replies.emplace_back(*journal);
        }
        giveBack.drop(requests, cost, memory, apart);
        giveBack.drop(replies, cost, memory, apart);
    }
    goes.reset();

    trim.release();
    ASSERT_TRUE(SocketTest::eventually([&] { return giveBack.freed() == 4; }));
    // Freed one by one where the connection may reuse their blocks; left in
    // the memory of the one gone, which went with them.
    EXPECT_EQ(staying.events().size(), 6u);
    EXPECT_TRUE(gone.events().empty());
}

TEST(MemoryGiveBackTest, TheMemoryOfConnectionsDroppedTogetherIsUnmappedOnItsThreadBeforeItCountsAsFreed)
{
    HeldTrim trim;
    MemoryGiveBack giveBack([&trim] { trim(); }, kThreshold, 0);
    TrimRelease guard{trim};
    // Its thread is busy with a trim.
    giveBack.closed(kThreshold);
    ASSERT_TRUE(trim.waitStarted());

    // Three connections' memory from the system, each with chunks of two
    // pools (blocks too large for its first chunk, part of the object),
    // dropped by their last holder.
    std::vector<void*> blocks;
    for (int k = 0; k < 3; ++k) {
        auto memory = ConnectionMemory::create(&giveBack);
        for (void* block : {memory->allocate(3000, 8), memory->allocate(8000, 8)}) {
            MappedPages::mark(block);
            blocks.push_back(block);
        }
    }
    EXPECT_EQ(giveBack.dropped(), 3u);
    for (void* block : blocks)
        EXPECT_TRUE(MappedPages::marked(block));

    trim.release();
    ASSERT_TRUE(SocketTest::eventually([&] { return giveBack.freed() == 3; }));
    for (void* block : blocks)
        EXPECT_FALSE(MappedPages::marked(block));
}

TEST(MemoryGiveBackTest, AKeptMappingNoMessageTakesGoesOnceIdle)
{
    MemoryGiveBack giveBack([] {}, kThreshold, MemoryGiveBack::keptMappings, 50ms);
    const size_t length = 16 * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    void* mapping = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    giveBack.release({mapping, length});
    ASSERT_TRUE(SocketTest::eventually([&] { return giveBack.unmapped() == 1; }));
    EXPECT_EQ(giveBack.reuse(length).address, nullptr);
    EXPECT_EQ(giveBack.given(), 0u);
}

TEST(MemoryGiveBackTest, ItKeepsNoMappingOver32MiBAndAtMost256MiBTogether)
{
    // The bounds the program sets, with what it keeps kept for as long as
    // the test takes.
    MemoryGiveBack giveBack({}, GiveBackSchedule::threshold, MemoryGiveBack::keptMappings, std::chrono::hours(1));
    constexpr uint64_t MiB = 1ull << 20;
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));

    const MemoryGiveBack::Mapping over = untouched(32 * MiB + page);
    ASSERT_NE(over.address, nullptr);
    giveBack.release(over);
    ASSERT_EQ(giveBack.kept(), 0u);
    ASSERT_TRUE(SocketTest::eventually([&] { return giveBack.unmapped() == 1; }));

    // Eight of the largest kept fill the bound; a ninth makes the oldest go.
    for (uint64_t count = 1; count <= 9; ++count) {
        const MemoryGiveBack::Mapping largest = untouched(32 * MiB);
        ASSERT_NE(largest.address, nullptr);
        giveBack.release(largest);
        ASSERT_EQ(giveBack.kept(), std::min<uint64_t>(count, 8) * 32 * MiB) << count;
    }
    ASSERT_TRUE(SocketTest::eventually([&] { return giveBack.unmapped() == 2; }));
}

TEST(MemoryGiveBackTest, TheProgramsKeepsNoMappingOver32MiBAndAtMost256MiBTogether)
{
    // The one the program's connections tell, as the program has it. Its
    // thread is kept busy meanwhile, so that nothing kept can go once idle,
    // however long the machine takes between two lines: what is kept is
    // exact.
    MemoryGiveBack& giveBack = MemoryGiveBack::shared();
    constexpr uint64_t MiB = 1ull << 20;
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    auto busy = std::make_shared<HeldTrim>();
    TrimRelease guard{*busy};
    giveBack.drop(std::make_unique<SlowDropped>(busy));
    ASSERT_TRUE(busy->waitStarted());

    const uint64_t before = giveBack.kept();
    const MemoryGiveBack::Mapping over = untouched(32 * MiB + page);
    ASSERT_NE(over.address, nullptr);
    giveBack.release(over);
    EXPECT_EQ(giveBack.kept(), before);

    // Each of the largest is kept. Eight fill the bound (what was kept
    // before them goes); a ninth makes the oldest go.
    for (uint64_t count = 1; count <= 9; ++count) {
        const MemoryGiveBack::Mapping largest = untouched(32 * MiB);
        ASSERT_NE(largest.address, nullptr);
        giveBack.release(largest);
        ASSERT_GE(giveBack.kept(), std::min<uint64_t>(count, 8) * 32 * MiB) << count;
        ASSERT_LE(giveBack.kept(), 256 * MiB) << count;
    }
    // Taken back, as a message would take them, and unmapped.
    for (MemoryGiveBack::Mapping kept = giveBack.reuse(32 * MiB); kept.address != nullptr;
         kept = giveBack.reuse(32 * MiB))
        ::munmap(kept.address, kept.length);
}

// The chunks of the memory a dropped connection held wait for those of what
// was dropped with it, to go in runs of neighbours: here something dropped
// after it that is slow to free.
TEST(MemoryGiveBackTest, TheChunksOfADroppedMemoryAreUnmappedWithThoseDroppedWithIt)
{
    HeldTrim trim;
    MemoryGiveBack giveBack([&trim] { trim(); }, kThreshold, 0);
    TrimRelease guard{trim};
    // Its thread is busy with a trim.
    giveBack.closed(kThreshold);
    ASSERT_TRUE(trim.waitStarted());

    // A connection's memory from the system, with a chunk (a block too large
    // for its first chunk, part of the object), let go by its last holder.
    auto memory = ConnectionMemory::create(&giveBack);
    void* block = memory->allocate(3000, 8);
    MappedPages::mark(block);
    memory.reset();
    auto slow = std::make_shared<HeldTrim>();
    TrimRelease slowGuard{*slow};
    giveBack.drop(std::make_unique<SlowDropped>(slow));
    EXPECT_EQ(giveBack.dropped(), 2u);

    trim.release();
    ASSERT_TRUE(slow->waitStarted());
    // Freed, its chunk noted but still mapped.
    EXPECT_TRUE(MappedPages::marked(block));
    slow->release();
    ASSERT_TRUE(SocketTest::eventually([&] { return giveBack.freed() == 2; }));
    EXPECT_FALSE(MappedPages::marked(block));
}
