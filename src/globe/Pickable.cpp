/*
 * Unregisters a destroyed pickable from the registry that gave its id.
 */
#include "globe/Pickable.h"

#include "globe/PickingIds.h"

Pickable::~Pickable()
{
    if (_registry != nullptr)
        _registry->forget(this);
}
