#pragma once

#include <atomic>
#include <cstddef>
#include <memory_resource>
#include <new>
#include <stdexcept>
#include <thread>

namespace Vorlanex::TestSupport {

// Stands for the system's mappings under a connection's memory, as one that
// has reached its map count: once refuse() is called, every chunk asked for
// on the thread named (any thread by default) is refused. With failure,
// that is thrown as a std::runtime_error instead: a failure nothing
// foresees. What it gives comes from the heap.
class RefusingChunks final : public std::pmr::memory_resource {
public:
    void refuse(std::thread::id on = {}, const char* failure = nullptr)
    {
        _on = on;
        _failure = failure;
        _refusing = true;
    }
    void give() { _refusing = false; }
    // How many it has refused.
    size_t refused() const { return _refused.load(); }

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override
    {
        if (_refusing && (_on.load() == std::thread::id() || _on.load() == std::this_thread::get_id())) {
            ++_refused;
            if (const char* failure = _failure.load())
                throw std::runtime_error(failure);
            throw std::bad_alloc();
        }
        return ::operator new(bytes, std::align_val_t(alignment));
    }
    void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override
    {
        ::operator delete(block, bytes, std::align_val_t(alignment));
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    std::atomic<bool> _refusing{false};
    std::atomic<std::thread::id> _on{};
    std::atomic<const char*> _failure{nullptr};
    std::atomic<size_t> _refused{0};
};

} // namespace Vorlanex::TestSupport
