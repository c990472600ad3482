#pragma once

#include <cstdint>

// A rectangle of a data set's GCP grid that is in view; indices inclusive.
struct VisibleRegion {
    uint32_t minCol = 0;
    uint32_t minRow = 0;
    uint32_t maxCol = 0;
    uint32_t maxRow = 0;
    bool operator==(const VisibleRegion&) const = default;
};
