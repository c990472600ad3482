/*
 * Holds the registry's tables behind one mutex. Collection-variable configurations each get a
 * frozen copy taken at registration, and granule-variable configurations are keyed by granule
 * source, granule and variable. Registration takes ownership and routes each configuration's
 * change callback through the model's changeCallback, and lookups hand out raw pointers into the
 * tables.
 */
#include "engine/RenderingControlModel.h"

#include "runtime/Log.h"

namespace Vorlanex {

namespace {

VariableId collectionKey(const RenderableId& id)
{
    return {id.collectionSourceId, id.collectionId, id.variableId};
}

} // namespace

bool RenderingControlModel::registerCfg(RenderingCfg* cfg)
{
    if (cfg == nullptr) {
        logMessage(LogLevel::error, "Rendering configs", "Tried to register a non existant config");
        return false;
    }
    // changeCallback is read at each change, not at registration, so it may be installed or
    // replaced after configurations are registered.
    auto forward = [this](RenderingCfg* changed, RenderingCfgProperty code) {
        if (changeCallback)
            changeCallback(changed, code);
    };
    std::lock_guard lock(_mutex);
    const RenderableId& id = cfg->id;
    // Granule-level configurations keep no original and go straight into their own table.
    if (id.granuleLevel) {
        GranuleKey key{id.granuleSourceId, id.granuleId, id.variableId};
        if (_granuleCfgs.contains(key))
            return false;
        cfg->changeCallback = forward;
        _granuleCfgs.emplace(key, cfg);
        return true;
    }
    VariableId key = collectionKey(id);
    if (_collectionCfgs.contains(key))
        return false;
    // The copy is taken before cfg gets the forwarding callback, and its callback is cleared, so
    // the original reports no changes.
    auto saved = std::make_unique<RenderingCfg>(*cfg);
    saved->rendered = false;
    saved->id = RenderableId();
    saved->changeCallback = nullptr;
    _originals.emplace(key, std::move(saved));
    cfg->changeCallback = forward;
    _collectionCfgs.emplace(key, cfg);
    return true;
}

RenderingCfg* RenderingControlModel::getCfg(const CollectionId& collection, uint32_t granuleSourceId,
                                            uint64_t granuleId, uint32_t variableId, bool& found) const
{
    std::lock_guard lock(_mutex);
    found = true;
    // A granule's configuration overrides its collection's, because the collection table is
    // searched only when the granule key is absent.
    if (auto granule = _granuleCfgs.find({granuleSourceId, granuleId, variableId}); granule != _granuleCfgs.end())
        return granule->second.get();
    if (auto variable = _collectionCfgs.find({collection, variableId}); variable != _collectionCfgs.end())
        return variable->second.get();
    found = false;
    return nullptr;
}

RenderingCfg* RenderingControlModel::collectionCfg(const VariableId& id) const
{
    std::lock_guard lock(_mutex);
    auto found = _collectionCfgs.find(id);
    return found == _collectionCfgs.end() ? nullptr : found->second.get();
}

const RenderingCfg* RenderingControlModel::original(const VariableId& id) const
{
    std::lock_guard lock(_mutex);
    auto found = _originals.find(id);
    return found == _originals.end() ? nullptr : found->second.get();
}

} // namespace Vorlanex
