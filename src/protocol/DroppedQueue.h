#pragma once

#include "protocol/IDroppedMemory.h"

#include <cstdint>
#include <deque>

namespace Vorlanex {

// The requests or replies of a connection dropped whole, freed from the front,
// each counted at what it takes in memory.
template <typename T>
class DroppedQueue final : public IDroppedMemory {
public:
    using Cost = uint64_t (*)(const T&);

    // Takes every item of items, which is left empty.
    DroppedQueue(std::deque<T>& items, Cost cost) : _cost(cost) { _items.swap(items); }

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
    std::deque<T> _items;
    const Cost _cost;
};

} // namespace Vorlanex
