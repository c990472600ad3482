#pragma once

#include <cstdint>
#include <map>

namespace Vorlanex {

// A granule search handed to one source's index service. Times are seconds
// since 1970-01-01 UTC.
struct GranuleSearchQuery {
    uint64_t current = 0;
    uint64_t start = 0;
    uint64_t stop = 0;
    float spatialConstraint = 0.f; // handed on unchanged; the local index ignores it
    std::map<uint32_t, bool> requested; // collection id within the source -> mustBeCurrent
};

} // namespace Vorlanex
