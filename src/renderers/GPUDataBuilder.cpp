#include "renderers/GPUDataBuilder.h"

#include "data/CollectionCfg.h"
#include "data/Grid.h"
#include "engine/BucketInfo.h"
#include "globe/DataSet.h"

// Placeholder until the builder lands: identity and sizes only.
DataSet* GPUDataBuilder::build(const void* /*values*/, const Vorlanex::BucketInfo& info,
                               const Vorlanex::CollectionCfg& /*collection*/, const Vorlanex::RenderableId& id,
                               const Vorlanex::Grid& /*grid*/, float resolution)
{
    auto* dataSet = new DataSet;
    dataSet->id = id;
    dataSet->width = info.width;
    dataSet->height = info.height;
    dataSet->channels = info.channels;
    dataSet->resolution = resolution;
    return dataSet;
}
