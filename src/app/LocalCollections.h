#pragma once

class MapMain;

namespace Vorlanex {

class Engine;

// Registers the two built-in collections of the user's shapes ("User polygons",
// "User polylines") with their rendering configurations, points the 3-D view's
// shape identifiers at them and ticks their variables in the catalogue.
void registerLocalCollections(Engine& engine, MapMain& map);

} // namespace Vorlanex
