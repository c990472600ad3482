/*
 * Answers collection, variable, granule, time-step and coverage questions by routing each one to
 * the right store or plug-in. Configurations come from the metadata store first. For sources other
 * than the local one, a miss is fetched from that source's catalogue and registered, so later
 * lookups hit the store. Time searches are split by source id, each source is asked through its
 * own index (the local index for source 1, others from the sources model), and the answers are
 * merged. init must set the three collaborators before any other call.
 */
#include "engine/MetadataMediator.h"

#include "engine/CollectionDump.h"
#include "engine/GranuleCheck.h"
#include "engine/PluginCall.h"
#include "runtime/Log.h"

#include <optional>

namespace Vorlanex {

namespace {

const std::string kSource{"MetadataMediator"};
// Collections of this source id live only in the local store, and its index is the one handed to
// init.
constexpr uint32_t kLocalSourceId = 1;

// Deletes the configurations of list[from..] that nobody took over; a pointer
// listed twice, or already handed on, is not deleted again.
void dispose(const std::vector<RenderingCfg*>& list, size_t from, std::set<RenderingCfg*>& seen)
{
    for (size_t i = from; i < list.size(); ++i) {
        if (list[i] != nullptr && seen.insert(list[i]).second)
            delete list[i];
    }
}

} // namespace

void MetadataMediator::init(IMetadataStore* metadataStore, SourcesControlModel* sources,
                            IIndexServiceConnector* localIndex)
{
    _metadataStore = metadataStore;
    _sources = sources;
    _localIndex = localIndex;
}

// Takes ownership of renderingCfgs: each one is either handed to registrationCallback or deleted
// here. All of them are deleted when the store is missing, when it refuses the id (for instance
// because the id is already registered), or when no callback is set.
void MetadataMediator::registerCollection(const CollectionId& id, const CollectionCfg& cfg,
                                          const std::vector<RenderingCfg*>& renderingCfgs)
{
    std::set<RenderingCfg*> seen;
    if (_metadataStore == nullptr || !_metadataStore->addCollection(id, cfg, renderingCfgs) || !registrationCallback) {
        dispose(renderingCfgs, 0, seen);
        return;
    }
    for (size_t i = 0; i < renderingCfgs.size(); ++i) {
        RenderingCfg* rendering = renderingCfgs[i];
        // A repeated pointer has already been handed on or deleted once; seen prevents a second
        // hand-over or delete.
        if (rendering == nullptr || !seen.insert(rendering).second) {
            logMessage(LogLevel::error, "Metadata mediator", "Skipped an empty or repeated rendering cfg of {}", id);
            continue;
        }
        logMessage(LogLevel::debug, "Metadata mediator", "Registering collection rendering cfg {}/{}:{} {}",
                   id.sourceId, id.collectionId, rendering->id.variableId, rendering->colormap);
        rendering->id.collectionSourceId = id.sourceId;
        // On the first refusal, the refused cfg and every later one not yet handed on are deleted.
        // Those accepted earlier stay with the receiver.
        if (!registrationCallback(rendering)) {
            logMessage(LogLevel::error, "Metadata mediator", "Error while registering collection rendering cfg");
            delete rendering;
            dispose(renderingCfgs, i + 1, seen);
            return;
        }
    }
}

// A store hit returns at once. A miss for the local source ends there, since no catalogue serves
// it. Otherwise the catalogue fills out and the rendering cfgs, which are then registered; true is
// returned even if that registration is refused, because out is already filled.
bool MetadataMediator::getCollectionCfg(const CollectionId& id, CollectionCfg& out)
{
    if (_metadataStore != nullptr && _metadataStore->getCollection(id, out))
        return true;
    if (id.sourceId == kLocalSourceId)
        return false;
    bool found = false;
    CatalogueHandle* catalogue = _sources != nullptr ? _sources->getCatalogue(id.sourceId, found) : nullptr;
    if (catalogue == nullptr) {
        logMessage(LogLevel::error, kSource, "Could not find a suitable catalogue plugin for source {}", id.sourceId);
        return false;
    }
    std::vector<RenderingCfg*> renderingCfgs;
    if (!callPlugin(catalogue->name, "getCollection", false, [&] {
            return catalogue->instance->getCollection(id.collectionId, out, renderingCfgs);
        })) {
        logMessage(LogLevel::error, kSource, "Could not get collection {} configuration from catalogue",
                   id.collectionId);
        // Any cfgs the catalogue allocated before failing are still owned here.
        std::set<RenderingCfg*> seen;
        dispose(renderingCfgs, 0, seen);
        return false;
    }
    logMessage(LogLevel::debug, kSource, "Collection configuration retrieved");
    dumpCollection(out);
    registerCollection(id, out, renderingCfgs);
    return true;
}

// This may trigger a catalogue fetch through getCollectionCfg. out is written only when the
// variable id is in the collection's map.
bool MetadataMediator::getVariableCfg(const CollectionId& collection, uint32_t variableId, VariableCfg& out)
{
    CollectionCfg cfg;
    if (!getCollectionCfg(collection, cfg)) {
        logMessage(LogLevel::error, kSource, "Could not retrieve collection cfg associated with the variable");
        return false;
    }
    auto variable = cfg.variables.find(variableId);
    if (variable == cfg.variables.end()) {
        logMessage(LogLevel::error, kSource, "No configuration for variable {} in {}/{}", variableId,
                   collection.sourceId, collection.collectionId);
        return false;
    }
    out = variable->second;
    return true;
}

// name labels the plug-in in callPlugin's messages: the handle's name, or a fixed text for the
// local index. The result is null when the source has no index or no sources model is set.
IIndexServiceConnector* MetadataMediator::indexFor(uint32_t sourceId, std::string& name)
{
    IIndexServiceConnector* index = nullptr;
    if (sourceId == kLocalSourceId) {
        index = _localIndex;
        name = "local index";
    } else if (_sources != nullptr) {
        bool found = false;
        IndexHandle* handle = _sources->getIndex(sourceId, found);
        index = handle != nullptr ? handle->instance : nullptr;
        if (handle != nullptr)
            name = handle->name;
    }
    if (index == nullptr)
        logMessage(LogLevel::error, kSource, "Could not find a suitable index plugin for source {}", sourceId);
    return index;
}

bool MetadataMediator::searchGranules(uint64_t current, uint64_t start, uint64_t stop,
                                      const std::vector<CollectionRequest>& requests, float spatialConstraint,
                                      GranulesByCollection& result)
{
    // Requests are grouped by source, then by collection id, keeping the mustBeCurrent flag. A
    // collection asked twice keeps the last request's flag, and each source is queried once.
    std::map<uint32_t, std::map<uint32_t, bool>> bySource;
    for (const auto& request : requests)
        bySource[request.collection.sourceId][request.collection.collectionId] = request.mustBeCurrent;
    for (const auto& [sourceId, collections] : bySource) {
        std::string name;
        IIndexServiceConnector* index = indexFor(sourceId, name);
        // One source without an index fails the whole search, though granules from sources already
        // queried stay in result.
        if (index == nullptr)
            return false;
        GranuleSearchQuery query{current, start, stop, spatialConstraint, collections};
        std::vector<GranuleMetadata> found;
        // What a search that threw had found so far is not trusted.
        if (!callPlugin(name, "searchGranules", false, [&] {
                index->searchGranules(query, found);
                return true;
            }))
            found.clear();
        for (auto& granule : found) {
            std::string why;
            // Granules whose grids fail checkGranuleGrids are logged and left out. The rest are
            // stamped with the source id and filed under (source, collection).
            if (!checkGranuleGrids(granule, why)) {
                logMessage(LogLevel::error, kSource, "Granule {} of source {} refused: {}", granule.granuleId,
                           sourceId, why);
                continue;
            }
            logMessage(LogLevel::debug, kSource, " *> Granule found: {}", firstUri(granule));
            granule.sourceId = sourceId;
            result[{sourceId, granule.collectionId}].push_back(std::move(granule));
        }
    }
    // result is not cleared first, so true can also come from what it held on entry.
    return !result.empty();
}

// previous and next start at current and stay there when no source finds one, so equality tells
// the caller nothing was found while true is still returned. A source without an index returns
// false at once.
bool MetadataMediator::searchPrevNext(uint64_t current, const std::set<CollectionId>& collections,
                                      uint64_t& previous, uint64_t& next, uint64_t minDelta)
{
    previous = current;
    next = current;
    logMessage(LogLevel::debug, kSource, "searchPrevNext: {}", current);
    std::map<uint32_t, std::set<CollectionId>> groups;
    groupBySource(collections, groups);
    logMessage(LogLevel::debug, kSource, "Local collections list built");

    std::optional<uint64_t> previousDistance;
    std::optional<uint64_t> nextDistance;
    for (const auto& [sourceId, sourceCollections] : groups) {
        logMessage(LogLevel::debug, kSource, "add source to search: {}", sourceId);
        std::string name;
        IIndexServiceConnector* index = indexFor(sourceId, name);
        if (index == nullptr)
            return false;
        logMessage(LogLevel::debug, kSource, "Index found for source {}", sourceId);
        // Each source gets its own copies, starting at current, so a source that writes nothing
        // cannot disturb the merge.
        uint64_t p = current;
        uint64_t n = current;
        const std::set<CollectionId>& asked = sourceCollections;
        auto [hasPrevious, hasNext] = callPlugin(name, "searchPrevNext", std::pair<bool, bool>(false, false), [&] {
            return index->searchPrevNext(current, asked, p, n, minDelta);
        });
        logMessage(LogLevel::debug, kSource, "Plugin responded: {} [{}] {} [{}]", p, hasPrevious, n, hasNext);
        // The nearest answer across sources wins. With current 1000, source A giving 900 and 1300,
        // and source B giving 950 and no next, previous becomes 950 and next becomes 1300.
        if (hasPrevious) {
            uint64_t distance = current - p;
            logMessage(LogLevel::debug, kSource, "Stack prev: {}", distance);
            if (!previousDistance || distance < *previousDistance)
                previousDistance = distance;
        }
        if (hasNext) {
            uint64_t distance = n - current;
            logMessage(LogLevel::debug, kSource, "Stack next: {}", distance);
            if (!nextDistance || distance < *nextDistance)
                nextDistance = distance;
        }
    }
    if (previousDistance)
        previous = current - *previousDistance;
    if (nextDistance)
        next = current + *nextDistance;
    logMessage(LogLevel::debug, kSource, "prev/next: {} {}", previous, next);
    return true;
}

void MetadataMediator::groupBySource(const std::set<CollectionId>& collections,
                                     std::map<uint32_t, std::set<CollectionId>>& groups)
{
    for (const auto& id : collections)
        groups[id.sourceId].insert(id);
}

// Routes the coverage query for this single collection to its source's index.
bool MetadataMediator::getDataCoverage(const CollectionId& id, EventsCoverage& out)
{
    std::string name;
    IIndexServiceConnector* index = indexFor(id.sourceId, name);
    if (index == nullptr)
        return false;
    if (!callPlugin(name, "getCollectionCoverage", false, [&] { return index->getCollectionCoverage(id, out); })) {
        logMessage(LogLevel::error, kSource, "Could not retrieve data coverage from source {}", id.sourceId);
        return false;
    }
    return true;
}

// The return value says only whether an index was found. found says whether the plug-in reported a
// bound, and bound is written only by the plug-in.
bool MetadataMediator::searchClosestBound(uint32_t sourceId, uint64_t t, const std::set<CollectionId>& collections,
                                          uint64_t& bound, bool& found)
{
    std::string name;
    IIndexServiceConnector* index = indexFor(sourceId, name);
    found = false;
    if (index == nullptr)
        return false;
    logMessage(LogLevel::debug, kSource, "Index found for source {}", sourceId);
    found = callPlugin(name, "searchClosestBound", false,
                       [&] { return index->searchClosestBound(t, collections, bound); });
    return true;
}

} // namespace Vorlanex
