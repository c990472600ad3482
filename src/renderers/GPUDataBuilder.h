#pragma once

namespace Vorlanex {
struct BucketInfo;
struct CollectionCfg;
struct Grid;
struct RenderableId;
}
class DataSet;

// Turns one loaded granule variable into a data set the scene can draw: data and
// mask images, GCP arrays, corners, bounds and orientation. No GL call, so it
// runs on the data worker.
class GPUDataBuilder {
public:
    virtual ~GPUDataBuilder() = default;

    // Never null; the caller owns the result.
    DataSet* build(const void* values, const Vorlanex::BucketInfo& info, const Vorlanex::CollectionCfg& collection,
                   const Vorlanex::RenderableId& id, const Vorlanex::Grid& grid, float resolution);
};
