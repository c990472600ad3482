#pragma once

#include "runtime/QueueScheduler.h"

#include <set>
#include <string>
#include <vector>

namespace Vorlanex {

// Accepts data-loading jobs only, first in first out. A download is accepted
// once per run: a later request for the same granule, uri and missing fields
// is refused, even after the first one has ended.
class DataScheduler : public QueueScheduler {
public:
    bool addJob(Job& job, std::string& outId) override;

    static std::string downloadKey(uint32_t granuleSourceId, uint64_t granuleId, const std::string& uri,
                                   const std::set<std::string>& fields);

private:
    std::vector<std::string> _downloadKeys; // in order of acceptance, never shrinks
};

} // namespace Vorlanex
