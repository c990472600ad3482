#pragma once

#include "data/Grid.h"

#include <cstdint>
#include <string>

namespace Vorlanex {

// One resolution at which a granule can be loaded. The uri is also the key of
// the loaded fields in the data store.
struct IDFDescriptor {
    std::string uri;
    uint32_t width = 0;
    uint32_t height = 0;
    Grid grid;
    float resolution = 0.f; // metres per pixel
    int32_t extraValue = 0; // carried, never interpreted
};

} // namespace Vorlanex
