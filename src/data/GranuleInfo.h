#pragma once

#include "data/CollectionCfg.h"
#include "data/EventsCoverage.h"
#include "data/GranuleMetadata.h"
#include "data/VariableCfg.h"

#include <string>

namespace Vorlanex {

// What is shown about a picked renderable. The granule pointer refers into the
// engine's table of rendered granules and is only valid until that table is
// replaced: copy what is needed at once.
struct GranuleInfo {
    CollectionCfg collection;
    VariableCfg variable;
    EventsCoverage coverage;
    const GranuleMetadata* granule = nullptr;
    std::string uri;
};

} // namespace Vorlanex
