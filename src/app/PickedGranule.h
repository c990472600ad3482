#pragma once

#include "data/GranuleInfo.h"
#include "data/GranuleMetadata.h"
#include "data/RenderableId.h"

namespace Vorlanex {

// What the pick of a granule found, kept whole while its window is open: the
// window's buttons act on the granule it shows even once the timeline has
// taken that granule out of the engine's rendered ones.
class PickedGranule {
public:
    PickedGranule() = default;
    // The kept info points into this object.
    PickedGranule(const PickedGranule&) = delete;
    PickedGranule& operator=(const PickedGranule&) = delete;

    // Keeps a copy of the info and of the granule it points to.
    void keep(const RenderableId& id, const GranuleInfo& info);
    void forget();
    // The info kept for that id, or null.
    const GranuleInfo* find(const RenderableId& id) const;

private:
    bool _held = false;
    RenderableId _id;
    GranuleInfo _info;
    GranuleMetadata _granule;
};

} // namespace Vorlanex
