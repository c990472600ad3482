#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <mutex>
#include <thread>
#include <vector>

namespace Vorlanex::TestSupport {

// Stands for the system's mappings under a connection's memory: what it gives
// comes from the heap, and it tells what is still given out and which
// threads gave it back.
class WatchedChunks final : public std::pmr::memory_resource {
public:
    uint64_t live() const
    {
        std::lock_guard lock(_mutex);
        return _live;
    }
    std::vector<std::thread::id> freeingThreads() const
    {
        std::lock_guard lock(_mutex);
        return _freeing;
    }

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override
    {
        void* block = ::operator new(bytes, std::align_val_t(alignment));
        std::lock_guard lock(_mutex);
        _live += bytes;
        return block;
    }
    void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override
    {
        ::operator delete(block, bytes, std::align_val_t(alignment));
        std::lock_guard lock(_mutex);
        _live -= bytes;
        _freeing.push_back(std::this_thread::get_id());
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    mutable std::mutex _mutex;
    uint64_t _live = 0;
    std::vector<std::thread::id> _freeing;
};

} // namespace Vorlanex::TestSupport
