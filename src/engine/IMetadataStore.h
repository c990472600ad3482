#pragma once

#include "data/CollectionCfg.h"
#include "data/CollectionId.h"
#include "data/RenderingCfg.h"
#include "data/VariableCfg.h"

#include <cstdint>
#include <set>
#include <vector>

namespace Vorlanex {

// The local registry of collection configurations: those of the local source
// and every one fetched once from a catalogue.
class IMetadataStore {
public:
    virtual ~IMetadataStore() = default;

    virtual bool listCollections(std::set<CollectionId>& out) = 0;
    virtual bool getCollection(const CollectionId& id, CollectionCfg& out) = 0;
    // False, changing nothing, when the id is already registered. The rendering
    // configurations are not looked at here.
    virtual bool addCollection(const CollectionId& id, const CollectionCfg& cfg,
                               const std::vector<RenderingCfg*>& renderingCfgs) = 0;
    virtual bool addVariable(const CollectionId& collection, uint32_t variableId, const VariableCfg& cfg) = 0;
};

} // namespace Vorlanex
