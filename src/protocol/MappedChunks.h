#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>

namespace Vorlanex {

// Memory straight from the system: each block is an anonymous mapping of its
// own, unmapped when it is given back. The chunks of a connection's pools
// come from here, so that none of them lives in the allocator's shared heaps,
// whose trim would hold up every thread that needs the heap meanwhile. Not
// thread-safe: its user serialises the calls.
class MappedChunks final : public std::pmr::memory_resource {
public:
    // source, when given, stands for the system (a test's memory that
    // refuses or watches).
    explicit MappedChunks(std::pmr::memory_resource* source = nullptr) : _source(source) {}
    MappedChunks(const MappedChunks&) = delete;
    MappedChunks& operator=(const MappedChunks&) = delete;

    // Bytes mapped now, in whole pages.
    uint64_t mapped() const { return _mapped; }
    // What a mapping of bytes takes: whole pages.
    static uint64_t pageRounded(uint64_t bytes);

private:
    // Aligned as asked, to a page at least. Throws std::bad_alloc when the
    // system maps nothing more.
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    std::pmr::memory_resource* const _source;
    uint64_t _mapped = 0;
};

} // namespace Vorlanex
