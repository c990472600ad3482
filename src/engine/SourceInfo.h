#pragma once

#include "data/CollectionId.h"

#include <cstdint>
#include <set>
#include <string>

namespace Vorlanex {

// What is kept of one source, by URI.
struct SourceInfo {
    uint32_t id = 0;
    std::string name;  // the URI
    std::string label; // the URI
    std::set<CollectionId> collections; // left empty: the collections go to the application
};

} // namespace Vorlanex
