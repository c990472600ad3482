#pragma once

#include "data/RenderableId.h"
#include "globe/DataSet.h"

#include <cstdint>
#include <memory>

namespace GlobeBench {

// A float field over the whole globe, as the demo's finest sea-surface field:
// width x height values, control points on a grid of columns from the west
// edge to the east one and (columns + 1) / 2 rows from pole to pole.
std::shared_ptr<DataSet> globeField(const Vorlanex::RenderableId& id, uint16_t width, uint16_t height, int columns);

} // namespace GlobeBench
