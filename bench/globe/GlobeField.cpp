/*
 * Builds a synthetic globe-wide float DataSet by passing a sine pattern and a regular
 * latitude-longitude grid of control points to GPUDataBuilder.
 */
#include "GlobeField.h"

#include "data/CollectionCfg.h"
#include "data/Grid.h"
#include "engine/BucketInfo.h"
#include "renderers/GPUDataBuilder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace GlobeBench {

std::shared_ptr<DataSet> globeField(const Vorlanex::RenderableId& id, uint16_t width, uint16_t height, int columns)
{
    std::vector<float> values(size_t{width} * height);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(std::sin(static_cast<double>(i % width) * 0.01) * 15.0 + 15.0);
    Vorlanex::BucketInfo info;
    info.channels = 1;
    info.width = width;
    info.height = height;
    info.dataType = Vorlanex::BucketInfo::Float32;
    info.offsets = {0.f};
    info.scaleFactors = {1.f};
    info.fillValues = {-999.f};
    Vorlanex::Grid grid;
    grid.nx = columns;
    // columns 181 gives 91 rows, so latitude and longitude both step by 2 degrees; columns below 3
    // make lastRow or lastColumn zero and divide by it.
    grid.ny = (columns + 1) / 2;
    const int lastColumn = grid.nx - 1;
    const int lastRow = grid.ny - 1;
    for (int row = 0; row < grid.ny; ++row)
        for (int column = 0; column < grid.nx; ++column)
            grid.gcps.push_back({90.f - 180.f * row / lastRow, -180.f + 360.f * column / lastColumn,
                                 static_cast<uint16_t>(std::min(width - 1, column * width / lastColumn)),
                                 static_cast<uint16_t>(std::min(height - 1, row * height / lastRow))});
    GPUDataBuilder builder;
    // The builder's raw DataSet is owned by the returned shared_ptr.
    return std::shared_ptr<DataSet>(builder.build(values.data(), info, Vorlanex::CollectionCfg(), id, grid, 20000.f));
}

} // namespace GlobeBench
