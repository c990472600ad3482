/*
 * Keeps one pick's id and info, with its own copy of the granule metadata that the kept info is
 * re-pointed to, until forget; find answers only for that id while something is held.
 */
#include "app/PickedGranule.h"

namespace Vorlanex {

void PickedGranule::keep(const RenderableId& id, const GranuleInfo& info)
{
    _id = id;
    _info = info;
    if (info.granule != nullptr) {
        _granule = *info.granule;
        _info.granule = &_granule;
    }
    _held = true;
}

void PickedGranule::forget()
{
    _held = false;
    _info = GranuleInfo();
    _granule = GranuleMetadata();
}

const GranuleInfo* PickedGranule::find(const RenderableId& id) const
{
    return _held && id == _id ? &_info : nullptr;
}

} // namespace Vorlanex
