#pragma once

#include "data/CollectionCfg.h"
#include "data/RenderingCfg.h"
#include "runtime/Settings.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Vorlanex {

// A catalogue plug-in: the collections of the sources it serves.
class ICatalogueServiceConnector {
public:
    virtual ~ICatalogueServiceConnector() = default;

    virtual bool init(const Settings& settings) = 0;
    virtual bool listCollections(std::set<uint32_t>& ids) = 0;
    // Fills cfg and one default rendering configuration per variable; the
    // configurations are allocated with new and handed over for good.
    virtual bool getCollection(uint32_t collectionId, CollectionCfg& cfg, std::vector<RenderingCfg*>& renderingCfgs) = 0;
    virtual bool canHandle(const std::string& uri) = 0;
};

} // namespace Vorlanex
