#pragma once

#include "data/CollectionCfg.h"

namespace Vorlanex {

// Writes a collection configuration to the debug log, variables in id order.
void dumpCollection(const CollectionCfg& cfg);

} // namespace Vorlanex
