#pragma once

#include "data/Grid.h"
#include "data/RenderableId.h"
#include "protocol/VorlanexAPI_generated.h"

namespace Vorlanex {

// The wire keeps longitude first and i, j on 32 bits.
inline API::GCP toApiGcp(const GCP& point)
{
    return API::GCP(point.lon, point.lat, point.i, point.j);
}

// A configuration's or an extraction's key: a granule is told apart by its
// granule id, and the collection's source id stands for both.
inline API::RenderableId toApiRenderableId(const RenderableId& id)
{
    return API::RenderableId(id.granuleId != 0, API::CollectionId(id.collectionSourceId, id.collectionId),
                             id.granuleId, id.variableId);
}

} // namespace Vorlanex
