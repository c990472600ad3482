#pragma once

#include "data/CollectionId.h"
#include "data/RenderingCfg.h"
#include "data/VariableId.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>

namespace Vorlanex {

// The registry of every rendering configuration, keyed by collection variable
// or by granule variable. A configuration is registered once and stays, at the
// same address, for the whole run. The registry is also reached from the
// control protocol's and the data road's threads, so its tables are guarded;
// the configurations themselves are not.
class RenderingControlModel {
public:
    using ChangeCallback = RenderingCfg::ChangeCallback;

    RenderingControlModel() = default;
    virtual ~RenderingControlModel() = default;
    RenderingControlModel(const RenderingControlModel&) = delete;
    RenderingControlModel& operator=(const RenderingControlModel&) = delete;

    // Takes cfg over and gives it the change callback that forwards to
    // changeCallback. False, with cfg left to the caller, when its key is taken.
    bool registerCfg(RenderingCfg* cfg);

    // The granule's configuration when one is registered, else the collection's,
    // else null; found tells whether either was.
    RenderingCfg* getCfg(const CollectionId& collection, uint32_t granuleSourceId, uint64_t granuleId,
                         uint32_t variableId, bool& found) const;

    // The collection variable's configuration, or null.
    RenderingCfg* collectionCfg(const VariableId& id) const;
    // The collection variable's configuration as first registered, or null.
    const RenderingCfg* original(const VariableId& id) const;

    // The collections with a shown row in the rendering list, as last computed.
    std::set<CollectionId> renderedCollections;
    // Granules of each rendered collection in the current time window.
    std::map<CollectionId, uint32_t> granuleCounts;
    ChangeCallback changeCallback;
    // Called by whoever replaces granuleCounts.
    std::function<void()> countsChangedCallback;

private:
    using GranuleKey = std::tuple<uint32_t, uint64_t, uint32_t>;

    mutable std::mutex _mutex;
    std::map<VariableId, std::unique_ptr<RenderingCfg>> _collectionCfgs;
    std::map<GranuleKey, std::unique_ptr<RenderingCfg>> _granuleCfgs;
    std::map<VariableId, std::unique_ptr<RenderingCfg>> _originals;
};

} // namespace Vorlanex
