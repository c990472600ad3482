#pragma once

#include "data/GranuleMetadata.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Vorlanex {

// The granules of the local source: what the user draws and what control
// clients push. One granule per dataId; a dataId pushed again adds a resolution,
// or replaces the one of the same URI.
class GranulesIndex {
public:
    // What the searches read of a granule, kept side by side in id order so
    // that a walk over many granules touches little memory.
    struct Entry {
        uint64_t id = 0;
        uint64_t start = 0; // ms
        uint64_t stop = 0;  // ms
        uint32_t collectionId = 0;
        const GranuleMetadata* granule = nullptr;
    };
    // Returns false to stop the walk.
    using Visitor = std::function<bool(const Entry&)>;

    GranulesIndex() = default;
    virtual ~GranulesIndex() = default;
    GranulesIndex(const GranulesIndex&) = delete;
    GranulesIndex& operator=(const GranulesIndex&) = delete;

    // Indexes a new granule (its id, given or automatic, and its source id 0
    // are written back) or adds its first resolution to the granule of the
    // same dataId, in place of one with the same URI. False, with an error
    // line and nothing changed, for a granule whose grids do not hold their
    // counts of points, whose id belongs to another granule, or that brings
    // no resolution to an indexed dataId.
    bool addGranule(GranuleMetadata& granule);
    // Takes out the granule of that dataId; false when none is indexed.
    bool removeGranule(const std::string& dataId);

    // Walks the granules in ascending id order; the index is locked meanwhile,
    // so the visitor must not call back into it.
    void visit(const Visitor& visitor) const;
    bool getGranule(uint64_t id, GranuleMetadata& out) const;
    size_t size() const;
    uint64_t nextGranuleId() const;

    // Called with the id and the collection id of each new granule, outside the lock.
    std::function<void(uint64_t, uint32_t)> onGranuleAdded;

private:
    bool addResolution(uint64_t id, const GranuleMetadata& granule);

    uint64_t _nextGranuleId = 1;
    std::map<uint64_t, GranuleMetadata> _granules;
    std::map<std::string, uint64_t> _byDataId;
    std::vector<Entry> _entries; // ascending ids
    mutable std::mutex _mutex;
};

} // namespace Vorlanex
