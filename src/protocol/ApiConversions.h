#pragma once

#include "data/Grid.h"
#include "data/RenderableId.h"
#include "protocol/VorlanexAPI_generated.h"

#include <cstdint>
#include <string>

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

namespace Vorlanex::API {

// A time frame and a time step of the reply tables; their label is required,
// so ok always comes back true.
inline flatbuffers::Offset<Timespan> createTimespan(flatbuffers::FlatBufferBuilder& builder, const std::string& label,
                                                   uint64_t past, uint64_t future, bool& ok)
{
    auto text = builder.CreateString(label);
    ok = true;
    return CreateTimespan(builder, text, past, future);
}

inline flatbuffers::Offset<Timestep> createTimestep(flatbuffers::FlatBufferBuilder& builder, const std::string& label,
                                                   uint64_t step, bool& ok)
{
    auto text = builder.CreateString(label);
    ok = true;
    return CreateTimestep(builder, text, step);
}

} // namespace Vorlanex::API
