/*
 * Validates a granule's grids and names a granule in log lines. checkGranuleGrids stops at the
 * first resolution whose point count differs from nx times ny.
 */
#include "engine/GranuleCheck.h"

#include <fmt/format.h>

namespace Vorlanex {

bool checkGranuleGrids(const GranuleMetadata& granule, std::string& why)
{
    for (size_t i = 0; i < granule.resolutions.size(); ++i) {
        const Grid& grid = granule.resolutions[i].grid;
        // The product is taken in size_t; a 3x4 grid expects 12 points.
        size_t expected = size_t{grid.nx} * grid.ny;
        if (grid.gcps.size() != expected) {
            why = fmt::format("resolution {} has {} ground control points for a {}x{} grid", i, grid.gcps.size(),
                              grid.nx, grid.ny);
            return false;
        }
    }
    return true;
}

const std::string& firstUri(const GranuleMetadata& granule)
{
    static const std::string none{"(no resolution)"};
    return granule.resolutions.empty() ? none : granule.resolutions.front().uri;
}

} // namespace Vorlanex
