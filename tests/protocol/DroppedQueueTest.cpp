#include "protocol/DroppedQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <memory_resource>
#include <utility>
#include <vector>

using namespace Vorlanex;

namespace {

// Stands for a request or reply of a dropped connection: notes its number as
// it is freed (a moved-from one holds nothing and notes nothing).
struct Item {
    Item(int number, bool apart, std::vector<int>& freed) : number(number), apart(apart), freed(&freed) {}
    Item(Item&& other) noexcept
        : number(other.number), apart(other.apart), freed(std::exchange(other.freed, nullptr))
    {
    }
    Item& operator=(Item&&) = delete;
    ~Item()
    {
        if (freed != nullptr)
            freed->push_back(number);
    }

    int number;
    bool apart; // holds something apart from the memory it is in
    std::vector<int>* freed;
};

uint64_t costOf(const Item&)
{
    return 100;
}

bool heldApart(const Item& item)
{
    return item.apart;
}

// Eight items, the third and the sixth holding something apart, in a deque of
// items.
template <typename Items>
void fill(Items& items, std::vector<int>& freed)
{
    for (int number = 1; number <= 8; ++number)
        items.emplace_back(number, number == 3 || number == 6, freed);
}

// The connection's own memory, which goes back whole with what is left in it,
// and the holder of it for what is dropped.
struct Memory {
    std::shared_ptr<std::pmr::monotonic_buffer_resource> resource =
        std::make_shared<std::pmr::monotonic_buffer_resource>();
    DroppedOwner holder() const { return std::make_shared<const std::shared_ptr<void>>(resource); }
};

TEST(DroppedQueueTest, OnceNothingElseHoldsTheirMemoryOnlyItemsThatHoldSomethingApartAreFreed)
{
    std::vector<int> freed;
    Memory memory;
    const std::weak_ptr<std::pmr::monotonic_buffer_resource> watched = memory.resource;
    // The connection's queue, which goes first.
    auto items = std::make_unique<std::pmr::deque<Item>>(memory.resource.get());
    fill(*items, freed);
    auto dropped =
        std::make_unique<DroppedQueue<std::pmr::deque<Item>>>(*items, &costOf, memory.holder(), &heldApart);
    EXPECT_TRUE(items->empty());
    items.reset();

    // While the connection holds its memory, each is freed, a piece at a
    // time: at least one item, and at most what was asked but for the last.
    EXPECT_EQ(dropped->freeSome(250), 300u);
    EXPECT_EQ(freed, (std::vector<int>{1, 2, 3}));

    // Once it lets go, only those that hold something apart are freed.
    memory.resource.reset();
    EXPECT_EQ(dropped->freeSome(1), 100u);
    EXPECT_EQ(dropped->freeSome(150), 200u);
    EXPECT_FALSE(dropped->empty());
    EXPECT_EQ(dropped->freeSome(1000), 200u);
    EXPECT_TRUE(dropped->empty());
    EXPECT_EQ(freed, (std::vector<int>{1, 2, 3, 6}));

    // The rest goes with the memory, with the queue.
    EXPECT_FALSE(watched.expired());
    dropped.reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(freed, (std::vector<int>{1, 2, 3, 6}));
}

TEST(DroppedQueueTest, WithoutAMemoryThatGoesWholeEveryItemIsFreedInOrder)
{
    const std::vector<int> all{1, 2, 3, 4, 5, 6, 7, 8};
    // In the heap: nothing is told apart.
    {
        std::vector<int> freed;
        std::deque<Item> items;
        fill(items, freed);
        DroppedQueue<std::deque<Item>> dropped(items, &costOf, nullptr, &heldApart);
        while (!dropped.empty())
            dropped.freeSome(1);
        EXPECT_EQ(freed, all);
    }
    // With their memory, which nothing else holds, but not told which hold
    // something apart.
    {
        std::vector<int> freed;
        Memory memory;
        auto items = std::make_unique<std::pmr::deque<Item>>(memory.resource.get());
        fill(*items, freed);
        DroppedQueue<std::pmr::deque<Item>> dropped(*items, &costOf, memory.holder());
        items.reset();
        memory.resource.reset();
        while (!dropped.empty())
            dropped.freeSome(1);
        EXPECT_EQ(freed, all);
    }
    // Gone before all was looked at: what is left is freed then.
    {
        std::vector<int> freed;
        Memory memory;
        auto items = std::make_unique<std::pmr::deque<Item>>(memory.resource.get());
        fill(*items, freed);
        {
            DroppedQueue<std::pmr::deque<Item>> dropped(*items, &costOf, memory.holder(), &heldApart);
            items.reset();
            dropped.freeSome(250);
            memory.resource.reset();
            dropped.freeSome(250);
            EXPECT_EQ(freed, (std::vector<int>{1, 2, 3, 6}));
        }
        EXPECT_EQ(freed, (std::vector<int>{1, 2, 3, 6, 4, 5, 7, 8}));
    }
}

} // namespace
