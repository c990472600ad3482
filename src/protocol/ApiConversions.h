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

} // namespace Vorlanex
