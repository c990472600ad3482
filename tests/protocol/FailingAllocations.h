#pragma once

#include <cstddef>
#include <memory_resource>

// Allocation failures on demand, for code that must stay sound when memory
// runs out. Only the calling thread is affected; off by default. The heap in
// use is counted too.
namespace FaultTest {

// Allocation number `after` of this thread from now on (0: the next one)
// throws std::bad_alloc; a negative value turns failures off.
void failAllocation(long after);
// Every allocation of this thread of at least bytes throws std::bad_alloc
// from now on, as from a system that refuses to hold more; 0 turns it off.
void refuseAllocationsFrom(std::size_t bytes);
// Whether the failure armed last has been thrown (whoever caught it).
bool allocationFailed();

// Memory that fails as new does on the calling thread (failAllocation,
// refuseAllocationsFrom), for code that takes its memory from a resource of
// its own; what it gives comes from the heap, not counted by heapInUse.
std::pmr::memory_resource* failingMemory();

// Bytes allocated with new on every thread and not yet deleted, as the
// allocator counts them (its usable size of each block): what the program
// really holds on the heap, to check its own counts against.
long long heapInUse();

// Arms failAllocation(after) for its lifetime.
class FailingAllocation {
public:
    explicit FailingAllocation(long after) { failAllocation(after); }
    ~FailingAllocation() { failAllocation(-1); }
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
};

// Arms refuseAllocationsFrom(bytes) for its lifetime.
class RefusingAllocations {
public:
    explicit RefusingAllocations(std::size_t bytes) { refuseAllocationsFrom(bytes); }
    ~RefusingAllocations() { refuseAllocationsFrom(0); }
    RefusingAllocations(const RefusingAllocations&) = delete;
    RefusingAllocations& operator=(const RefusingAllocations&) = delete;
};

} // namespace FaultTest
