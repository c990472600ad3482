#pragma once

#include <map>
#include <string>

namespace Vorlanex {

// One row of the catalogue panel: a variable of a collection and whether it is ticked.
struct CatalogueEntry {
    std::string collectionLabel;
    std::string variableLabel;
    std::map<std::string, std::string> collectionTags;
    std::map<std::string, std::string> variableTags;
    bool selected = false;
};

} // namespace Vorlanex
