/*
 * Declares an in-memory implementation of the metadata-store interface: collection configurations
 * in an ordered map, with one mutex guarding every call.
 */
#pragma once

#include "engine/IMetadataStore.h"

#include <map>
#include <mutex>

namespace Vorlanex {

// The metadata store in memory, guarded by one mutex.
class DummyMetadataStore : public virtual IMetadataStore {
public:
    bool listCollections(std::set<CollectionId>& out) override;
    bool getCollection(const CollectionId& id, CollectionCfg& out) override;
    bool addCollection(const CollectionId& id, const CollectionCfg& cfg,
                       const std::vector<RenderingCfg*>& renderingCfgs) override;
    bool addVariable(const CollectionId& collection, uint32_t variableId, const VariableCfg& cfg) override;

private:
    std::map<CollectionId, CollectionCfg> _collections;
    std::mutex _mutex;
};

} // namespace Vorlanex
