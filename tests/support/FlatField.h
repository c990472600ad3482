#pragma once

#include "data/CollectionCfg.h"
#include "data/Grid.h"
#include "data/RenderableId.h"
#include "engine/BucketInfo.h"
#include "globe/DataSet.h"
#include "renderers/GPUDataBuilder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Vorlanex::TestSupport {

// A float field of 1 everywhere over lon -20..20, lat -20..20 (the middle of
// the default view), 8 x 8 pixels under a 3 x 3 grid: one colour wherever
// its rendering configuration's colormap puts 1.
inline std::shared_ptr<DataSet> flatField(const RenderableId& id, float resolution = 100.f)
{
    constexpr int kWidth = 8;
    std::vector<float> values(kWidth * kWidth, 1.f);
    BucketInfo info;
    info.channels = 1;
    info.width = kWidth;
    info.height = kWidth;
    info.dataType = BucketInfo::Float32;
    info.offsets = {0.f};
    info.scaleFactors = {1.f};
    info.fillValues = {-999.f};
    Grid grid;
    grid.nx = 3;
    grid.ny = 3;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            grid.gcps.push_back({20.f - 20.f * row, -20.f + 20.f * column, static_cast<uint16_t>(column * 3),
                                 static_cast<uint16_t>(row * 3)});
    GPUDataBuilder builder;
    return std::shared_ptr<DataSet>(builder.build(values.data(), info, CollectionCfg(), id, grid, resolution));
}

} // namespace Vorlanex::TestSupport
