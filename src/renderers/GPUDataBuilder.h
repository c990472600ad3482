#pragma once

#include <memory>

namespace Vorlanex {
class BlockPool;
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
    // The images take their blocks from a pool of the road's own, where those
    // of the data sets the scene drops wait for the next loads.
    GPUDataBuilder();
    explicit GPUDataBuilder(std::shared_ptr<Vorlanex::BlockPool> blocks);
    virtual ~GPUDataBuilder() = default;

    // Never null; the caller owns the result.
    DataSet* build(const void* values, const Vorlanex::BucketInfo& info, const Vorlanex::CollectionCfg& collection,
                   const Vorlanex::RenderableId& id, const Vorlanex::Grid& grid, float resolution);

    const std::shared_ptr<Vorlanex::BlockPool>& blocks() const { return _blocks; }

private:
    std::shared_ptr<Vorlanex::BlockPool> _blocks;
};
