#pragma once

#include "data/CollectionCfg.h"
#include "data/CollectionId.h"
#include "data/EventsCoverage.h"
#include "data/GranuleMetadata.h"
#include "data/RenderingCfg.h"
#include "data/VariableCfg.h"
#include "engine/CollectionRequest.h"
#include "engine/IIndexServiceConnector.h"
#include "engine/IMetadataStore.h"
#include "engine/SourcesControlModel.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace Vorlanex {

// The one place metadata is asked from: the local store and index for the
// local source (id 1), the plug-ins bound to a source for any other.
class MetadataMediator {
public:
    using GranulesByCollection = std::map<CollectionId, std::vector<GranuleMetadata>>;

    MetadataMediator() = default;
    virtual ~MetadataMediator() = default;
    MetadataMediator(const MetadataMediator&) = delete;
    MetadataMediator& operator=(const MetadataMediator&) = delete;

    void init(IMetadataStore* metadataStore, SourcesControlModel* sources, IIndexServiceConnector* localIndex);
    IMetadataStore* metadataStore() const { return _metadataStore; }

    // Stores the collection once and hands its rendering configurations to
    // registrationCallback. The configurations are taken over: those that are
    // not accepted are deleted here.
    void registerCollection(const CollectionId& id, const CollectionCfg& cfg,
                            const std::vector<RenderingCfg*>& renderingCfgs);
    bool getCollectionCfg(const CollectionId& id, CollectionCfg& out);
    bool getVariableCfg(const CollectionId& collection, uint32_t variableId, VariableCfg& out);
    // Times in seconds. Granules are appended under (source, collection).
    bool searchGranules(uint64_t current, uint64_t start, uint64_t stop, const std::vector<CollectionRequest>& requests,
                        float spatialConstraint, GranulesByCollection& result);
    // The latest data time before current and the earliest after it, over all
    // the sources of the collections; each stays current when none is found.
    bool searchPrevNext(uint64_t current, const std::set<CollectionId>& collections, uint64_t& previous,
                        uint64_t& next, uint64_t minDelta);
    static void groupBySource(const std::set<CollectionId>& collections,
                              std::map<uint32_t, std::set<CollectionId>>& groups);
    bool getDataCoverage(const CollectionId& id, EventsCoverage& out);
    // Asks the index of one source for the granule bound closest to t (seconds).
    // False when the source has no index; found tells whether a bound was found.
    bool searchClosestBound(uint32_t sourceId, uint64_t t, const std::set<CollectionId>& collections,
                            uint64_t& bound, bool& found);

    // Receives each rendering configuration of a newly registered collection
    // and answers whether it took it over.
    std::function<bool(RenderingCfg*)> registrationCallback;

private:
    // The local index or the plug-in bound to the source; name is the one its
    // failures are logged under.
    IIndexServiceConnector* indexFor(uint32_t sourceId, std::string& name);

    IMetadataStore* _metadataStore = nullptr;
    SourcesControlModel* _sources = nullptr;
    IIndexServiceConnector* _localIndex = nullptr;
};

} // namespace Vorlanex
