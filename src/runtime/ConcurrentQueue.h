#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

namespace Vorlanex {

// A queue shared between threads; elements leave in the order they came.
template <typename T>
class ConcurrentQueue {
public:
    // Blocks until an element is there.
    void pop(T& out)
    {
        std::unique_lock lock(_mutex);
        _condition.wait(lock, [this] { return !_items.empty(); });
        out = std::move(_items.front());
        _items.pop_front();
    }

    // Takes the oldest element without waiting; false when there is none.
    bool tryPop(T& out)
    {
        std::lock_guard lock(_mutex);
        if (_items.empty())
            return false;
        out = std::move(_items.front());
        _items.pop_front();
        return true;
    }

    bool empty()
    {
        std::lock_guard lock(_mutex);
        return _items.empty();
    }

    void push(const T& item)
    {
        {
            std::lock_guard lock(_mutex);
            _items.push_back(item);
        }
        _condition.notify_one();
    }

protected:
    std::deque<T> _items;
    std::mutex _mutex;
    std::condition_variable _condition;
};

} // namespace Vorlanex
