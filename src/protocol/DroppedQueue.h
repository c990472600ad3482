#pragma once

#include "protocol/IDroppedMemory.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace Vorlanex {

// The requests or replies of a connection dropped whole (a deque of them),
// freed from the front, each counted at what it takes in memory.
template <typename Items>
class DroppedQueue final : public IDroppedMemory {
public:
    using Cost = uint64_t (*)(const typename Items::value_type&);

    // Takes every item of items, which is left empty; owner, what their
    // memory comes from, is kept until they are all freed.
    DroppedQueue(Items& items, Cost cost, std::shared_ptr<void> owner)
        : _owner(std::move(owner)), _items(items.get_allocator()), _cost(cost)
    {
        _items.swap(items);
    }

    uint64_t freeSome(uint64_t bytes) override
    {
        uint64_t freed = 0;
        while (!_items.empty() && (freed < bytes || freed == 0)) {
            freed += _cost(_items.front());
            _items.pop_front();
        }
        return freed;
    }
    bool empty() const override { return _items.empty(); }

private:
    const std::shared_ptr<void> _owner; // goes after the items
    Items _items;
    const Cost _cost;
};

} // namespace Vorlanex
