#pragma once

#include "protocol/IDroppedMemory.h"

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace Vorlanex {

// What the items of dropped queues come from (a connection's own memory),
// held for them, one holder for all the queues dropped from it: once the
// holder is all that holds it, no one but those queues uses it any more.
using DroppedOwner = std::shared_ptr<const std::shared_ptr<void>>;

// The requests or replies of a connection dropped whole (a deque of them),
// freed from the front, each counted at what it takes in memory.
//
// Once nothing but dropped queues holds their owner's memory (the connection
// is gone, and no command of it still runs), which then goes back whole,
// only the items that hold something apart from it (a mapping of their own,
// a heap block) are freed one by one; the others, and the deque's own
// blocks, are left where they are. A client that never reads leaves hundreds
// of thousands of them: freeing each into its pool took the give-back's
// thread a second for nineteen such clients, which a loaded machine
// stretched to tens of seconds, only for the pools to be unmapped right
// after.
template <typename Items>
class DroppedQueue final : public IDroppedMemory {
public:
    using Item = typename Items::value_type;
    using Cost = uint64_t (*)(const Item&);
    // Whether an item holds anything apart from its owner's memory.
    using Apart = bool (*)(const Item&);

    // Takes every item of items, which is left empty; owner, what their
    // memory comes from, is held until they are all freed. With apart, the
    // items for which it is false may be left in owner's memory, which must
    // then go back whole, and those it frees are moved from, which must leave
    // nothing held.
    DroppedQueue(Items& items, Cost cost, DroppedOwner owner = nullptr, Apart apart = nullptr)
        : _owner(std::move(owner)), _cost(cost), _apart(_owner != nullptr ? apart : nullptr)
    {
        new (&_items) Items(items.get_allocator());
        _items.swap(items);
    }
    ~DroppedQueue() override
    {
        // Those left go with their owner's memory, after this.
        if (!_leaving || _next != _items.end())
            _items.~Items();
    }
    DroppedQueue(const DroppedQueue&) = delete;
    DroppedQueue& operator=(const DroppedQueue&) = delete;

    uint64_t freeSome(uint64_t bytes) override
    {
        uint64_t freed = 0;
        if (!_leaving && _apart != nullptr && ownerLeft()) {
            _leaving = true;
            _next = _items.begin();
        }
        if (_leaving) {
            for (; _next != _items.end() && (freed < bytes || freed == 0); ++_next) {
                freed += _cost(*_next);
                if (_apart(*_next))
                    Item gone(std::move(*_next));
            }
            return freed;
        }
        while (!_items.empty() && (freed < bytes || freed == 0)) {
            freed += _cost(_items.front());
            _items.pop_front();
        }
        return freed;
    }
    bool empty() const override { return _leaving ? _next == _items.end() : _items.empty(); }

private:
    // Whether nothing but dropped queues holds the owner's memory: no one
    // else can take hold of it again.
    bool ownerLeft() const
    {
        if (_owner->use_count() != 1)
            return false;
        // Taken hold of and let go, as its last other holder let go of it:
        // what that holder did in it is seen here.
        const std::shared_ptr<void> seen = *_owner;
        return true;
    }

    const DroppedOwner _owner; // goes after the items
    union {
        Items _items; // ended by hand: left undestroyed in its owner's memory
    };
    bool _leaving = false; // the items that hold nothing apart are left
    typename Items::iterator _next; // the next to look at while leaving
    const Cost _cost;
    const Apart _apart;
};

} // namespace Vorlanex
