/*
 * Replaces the global non-aligned operator new and delete forms. Each allocation first passes
 * failIfArmed, then comes from malloc while inUse adds the allocator's usable size of the block;
 * release subtracts that size again before free. The arming state is thread_local, so only the
 * thread that armed it sees failures, while inUse is a single atomic shared by all threads.
 * FailingMemory runs the same check before using the runtime's aligned new, so its blocks stay out
 * of inUse.
 */
#include "FailingAllocations.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

// The replaced forms all allocate with malloc and free with free, so that
// the sanitizers see matching pairs; the aligned forms stay the runtime's.
namespace {

// -1 means off. Otherwise it counts the allocations left before the one that throws.
thread_local long countdown = -1;
thread_local std::size_t refusedFrom = 0;
thread_local bool failed = false;
std::atomic<long long> inUse{0};

void failIfArmed(std::size_t size)
{
    // It only counts down while armed. With countdown 2, the third allocation sees 0 and throws,
    // leaving -1, so later ones pass. The size refusal has no count and stays until it is reset.
    if ((countdown >= 0 && countdown-- == 0) || (refusedFrom != 0 && size >= refusedFrom)) {
        failed = true;
        throw std::bad_alloc();
    }
}

void* allocate(std::size_t size)
{
    failIfArmed(size);
    // malloc(0) may return null, so 0 becomes 1 and bad_alloc means a real failure.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        // The usable size, not the requested one, is what release subtracts, so the two match.
        inUse += static_cast<long long>(malloc_usable_size(memory));
        return memory;
    }
    throw std::bad_alloc();
}

void release(void* memory) noexcept
{
    if (memory == nullptr)
        return;
    inUse -= static_cast<long long>(malloc_usable_size(memory));
    std::free(memory);
}

void* allocateNoThrow(std::size_t size) noexcept
{
    // Armed failures and malloc failures both become nullptr.
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}

class FailingMemory final : public std::pmr::memory_resource {
    void* do_allocate(std::size_t bytes, std::size_t alignment) override
    {
        failIfArmed(bytes);
        // Aligned new is not replaced here, so this block is never counted in inUse.
        return ::operator new(bytes, std::align_val_t(alignment));
    }
    void do_deallocate(void* memory, std::size_t bytes, std::size_t alignment) override
    {
        ::operator delete(memory, bytes, std::align_val_t(alignment));
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

} // namespace

std::pmr::memory_resource* FaultTest::failingMemory()
{
    // Never destroyed: the program's give-back may still free what it gave
    // as the process ends.
    static FailingMemory* memory = new FailingMemory();
    return memory;
}

void FaultTest::failAllocation(long after)
{
    // Any negative value becomes -1. failed is cleared only when arming, so it can still be read
    // after turning failures off.
    countdown = after < 0 ? -1 : after;
    if (after >= 0)
        failed = false;
}

void FaultTest::refuseAllocationsFrom(std::size_t bytes)
{
    refusedFrom = bytes;
    if (bytes != 0)
        failed = false;
}

bool FaultTest::allocationFailed()
{
    return failed;
}

long long FaultTest::heapInUse()
{
    return inUse.load();
}

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow(size); }
void operator delete(void* memory) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { release(memory); }
