/*
 * Keeps collection configurations, each with its variables, in a map keyed by collection id. Each
 * method holds the one mutex for its whole body. A variable can only be added to a collection
 * added earlier. Neither a collection nor a variable id replaces one already present.
 */
#include "engine/DummyMetadataStore.h"

#include "runtime/Log.h"

namespace Vorlanex {

bool DummyMetadataStore::listCollections(std::set<CollectionId>& out)
{
    std::lock_guard lock(_mutex);
    for (const auto& entry : _collections)
        out.insert(entry.first);
    return true;
}

bool DummyMetadataStore::getCollection(const CollectionId& id, CollectionCfg& out)
{
    std::lock_guard lock(_mutex);
    auto found = _collections.find(id);
    if (found == _collections.end())
        return false;
    out = found->second;
    return true;
}

// The rendering configurations are not used: only the collection configuration is stored, and a
// duplicate id returns false and keeps the first.
bool DummyMetadataStore::addCollection(const CollectionId& id, const CollectionCfg& cfg,
                                       const std::vector<RenderingCfg*>&)
{
    std::lock_guard lock(_mutex);
    return _collections.emplace(id, cfg).second;
}

bool DummyMetadataStore::addVariable(const CollectionId& collection, uint32_t variableId, const VariableCfg& cfg)
{
    std::lock_guard lock(_mutex);
    auto found = _collections.find(collection);
    if (found == _collections.end()) {
        logMessage(LogLevel::error, "DummyMetadataStore", "Could not add variable to a non-registered collection: {}/{}:{}",
                   collection.sourceId, collection.collectionId, variableId);
        return false;
    }
    if (!found->second.variables.emplace(variableId, cfg).second) {
        logMessage(LogLevel::error, "DummyMetadataStore", "Cannot add variable if it already exists");
        return false;
    }
    return true;
}

} // namespace Vorlanex
