#pragma once

#include <cstdint>
#include <vector>

namespace Vorlanex {

// A ground control point: where pixel (i, j) lies on the globe, in degrees.
struct GCP {
    float lat = 0.f;
    float lon = 0.f;
    uint16_t i = 0;
    uint16_t j = 0;
};

// nx by ny ground control points, row after row.
struct Grid {
    uint16_t nx = 0;
    uint16_t ny = 0;
    std::vector<GCP> gcps;
};

} // namespace Vorlanex
