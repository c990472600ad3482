#pragma once

#include "data/Grid.h"
#include "data/Image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vorlanex {

// What is prepared, then sampled inside a polygon or along a polyline, for one
// renderable. fillValues and fields go in pairs, in field-name order.
struct ExtractionBucket {
    std::vector<float> fillValues; // in physical units
    Image image;                   // the sampled values
    std::vector<GCP> shape;        // the polygon's outline or the polyline's vertices
    std::vector<GCP> gcps;         // where the sampled image lies
    std::string uri;
    std::vector<std::string> fields;
    uint64_t start = 0; // seconds since 1970-01-01 UTC
    uint64_t stop = 0;  // seconds since 1970-01-01 UTC
};

} // namespace Vorlanex
