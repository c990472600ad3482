#pragma once

#include "data/RenderableId.h"

#include <cstdint>

// The user's shape in the making. The identifiers its shapes are filed under
// come from the local collections; drawing the points joins here with the
// shape tools.
struct ShapeDrawing {
    Vorlanex::RenderableId polylineVariable; // collection level
    Vorlanex::RenderableId polygonVariable;  // collection level
    Vorlanex::RenderableId polylineTemplate; // granule level
    Vorlanex::RenderableId polygonTemplate;  // granule level
    uint64_t counter = 1;
};
