#pragma once

#include "data/CollectionId.h"

#include <set>

namespace Vorlanex {

class Engine;

// Searches the granules of every rendered collection in the timeline's current
// window and hands them to the engine's data road.
void getBounds(Engine& engine);

// Keeps the timeline's data coverage in step with the rendered collections,
// renews the data times around the current datetime and searches again. False
// when a coverage cannot be read; what was changed before stays.
bool renderedCollectionsChanged(const std::set<CollectionId>& added, const std::set<CollectionId>& removed,
                                Engine& engine);

} // namespace Vorlanex
