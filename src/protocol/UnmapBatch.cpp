/*
 * Gathers mappings given back on a thread into the batch opened there and unmaps them together.
 * Open swaps a thread-local pointer and restores the previous one when it ends, so batches nest;
 * unmap sorts the mappings, joins neighbours and unmaps each run piecewise.
 */
#include "protocol/UnmapBatch.h"

#include "protocol/PiecewiseUnmap.h"

#include <algorithm>
#include <exception>
#include <functional>

namespace Vorlanex {

namespace {

// Per thread: a batch collects only the mappings given back on its own thread.
thread_local UnmapBatch* openBatch = nullptr;

} // namespace

UnmapBatch::Open::Open(UnmapBatch& batch) noexcept : _previous(openBatch)
{
    openBatch = &batch;
}

UnmapBatch::Open::~Open()
{
    openBatch = _previous;
}

bool UnmapBatch::note(MemoryMapping mapping) noexcept
{
    UnmapBatch* batch = openBatch;
    if (batch == nullptr)
        return false;
    try {
        batch->_noted.push_back(mapping);
    } catch (const std::exception&) {
        // Not noted and _bytes unchanged, so the caller unmaps it itself.
        return false;
    }
    batch->_bytes += mapping.length;
    return true;
}

size_t UnmapBatch::unmap() noexcept
{
    const size_t runs = join(_noted);
    // A long run's pages go a piece at a time, so that a thread mapping
    // memory meanwhile waits for no more than a piece.
    for (size_t k = 0; k < runs; ++k)
        PiecewiseUnmap::unmap(_noted[k]);
    _noted.clear();
    _bytes = 0;
    return runs;
}

size_t UnmapBatch::join(std::vector<MemoryMapping>& mappings) noexcept
{
    std::sort(mappings.begin(), mappings.end(),
              [](const MemoryMapping& a, const MemoryMapping& b) { return std::less<const void*>()(a.address, b.address); });
    size_t runs = 0;
    for (const MemoryMapping& mapping : mappings) {
        if (runs > 0) {
            MemoryMapping& last = mappings[runs - 1];
            // For example, 4 KiB at A and then 4 KiB at A+4 KiB become one 8 KiB run.
            if (static_cast<const char*>(last.address) + last.length == mapping.address) {
                last.length += mapping.length;
                continue;
            }
        }
        // runs never passes the entry being read, so compacting in place overwrites only entries
        // already read.
        mappings[runs++] = mapping;
    }
    return runs;
}

} // namespace Vorlanex
