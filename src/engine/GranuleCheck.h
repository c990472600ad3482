#pragma once

#include "data/GranuleMetadata.h"

#include <string>

namespace Vorlanex {

// Whether every resolution's grid holds nx x ny ground control points: readers
// walk the grid by its counts. why names the first resolution that does not.
bool checkGranuleGrids(const GranuleMetadata& granule, std::string& why);

// The URI of the granule's first resolution, as log lines name a granule.
const std::string& firstUri(const GranuleMetadata& granule);

} // namespace Vorlanex
