/*
 * Connects the engine's models to the reactions that keep the timeline, the rendered collections
 * and the data searches in step. install stores the engine and hooks each handler into the
 * timeline, the local index, the sources, rendering and collections controls. It must therefore
 * run before any of those fire, and this object must outlive the hooks. Time changes renew the
 * previous and next data times and search again through getBounds. Selection changes add or remove
 * renderings and rebuild the render set. User shapes become local index granules spanning a day
 * around the current time, and are removed again by the same derived id.
 */
#include "app/EngineCallbacks.h"

#include "app/AssemblyHelpers.h"
#include "engine/Engine.h"
#include "runtime/Log.h"

#include <fmt/format.h>

#include <limits>

namespace Vorlanex {

namespace {

const std::string kSource{"Main"};
// Twelve hours in milliseconds.
constexpr uint64_t kHalfDayMs = 43200000;

// Adding and removing a shape derive the same id. Source 1, collection 7, granule 42 and variable
// 3 give "usershape_1/7/42:3".
std::string userShapeDataId(const RenderableId& id)
{
    return fmt::format("usershape_{}/{}/{}:{}", id.collectionSourceId, id.collectionId, id.granuleId, id.variableId);
}

} // namespace

void EngineCallbacks::install(Engine& engine)
{
    _engine = &engine;
    TimelineModel& model = engine.timeline.model;
    model.nearestDataCallback = [this](uint64_t& t) { nearestData(t); };
    model.closestBoundCallback = [this](uint64_t& t) { onSearchPrevNext(t); };
    engine.timeline.datetimeChangedCallback = [this](uint64_t t) { onTimelineDatetimeChanged(t); };
    engine.timeline.timeframeChangedCallback = [this](uint64_t, uint64_t) { onTimelineTimeframeChanged(); };
    // The added granule's own id is ignored, and only its collection matters.
    engine.localIndex.index.onGranuleAdded = [this](uint64_t, uint32_t collection) {
        onUserCollectionSelected(collection);
    };
    engine.sourcesControl.onSourceAdded = [this](uint32_t, const std::set<CollectionId>& collections) {
        onSourceInitialized(collections);
    };
    engine.renderingControl.renderedCollectionsCallback = [this](const std::set<CollectionId>& added,
                                                                 const std::set<CollectionId>& removed) {
        onRenderedCollectionsChanged(added, removed);
    };
    engine.renderingControl.renderingChangedCallback = [this]() { onRenderingChanged(); };
    engine.collectionsControl.variableSelectedCallback = [this](const VariableId& id, const bool& selected) {
        onVariableSelected(id, selected);
    };
    engine.collectionsControl.exclusiveSelectionCallback = [this](const VariableId& id) {
        onVariableSelectionSync(id);
    };
}

void EngineCallbacks::onCameraChanged()
{
    logMessage(LogLevel::debug, kSource, "Update renderables after spatial change");
    _engine->updateAfterSpatialChange(_engine->renderedGranules);
}

void EngineCallbacks::nearestData(uint64_t& t)
{
    uint64_t previous = t;
    uint64_t next = t;
    bool found = _engine->metadataMediator.searchPrevNext(t, _engine->renderingControl.model.renderedCollections,
                                                          previous, next, 0);
    logMessage(LogLevel::debug, kSource, "nearestDataCallback: {} {} -> {} or {}?", found, t, previous, next);
    // When nothing is found, t stays as it was.
    if (!found)
        return;
    // Distances either way: an index that answers a previous time after t,
    // or a next one before it, must not wrap round.
    auto distance = [t](uint64_t other) { return other > t ? other - t : t - other; };
    uint64_t result = next;
    // Example: t 100, previous 90 and next 130 gives 90. A tie in distance picks next. If t equals
    // previous, next wins, and if t equals next alone, previous wins.
    if (t != previous && t != next)
        result = distance(previous) < distance(next) ? previous : next;
    else if (t == next && t != previous)
        result = previous;
    logMessage(LogLevel::debug, kSource, "******* {} {} {} {}", previous, next, t, result);
    t = result;
}

void EngineCallbacks::onSearchPrevNext(uint64_t& t)
{
    const std::string source{"MetadataMediator"};
    logMessage(LogLevel::debug, source, "searchPrevNext: {}", t);
    std::map<uint32_t, std::set<CollectionId>> groups;
    // Sources are searched one by one, each with only its own rendered collections.
    MetadataMediator::groupBySource(_engine->renderingControl.model.renderedCollections, groups);
    logMessage(LogLevel::debug, source, "Local collections list built");
    std::vector<uint64_t> candidates;
    for (const auto& [sourceId, collections] : groups) {
        logMessage(LogLevel::debug, source, "add source to search: {}", sourceId);
        uint64_t bound = t;
        bool found = false;
        // A failing source ends the whole search, and t is left unchanged.
        if (!_engine->metadataMediator.searchClosestBound(sourceId, t, collections, bound, found))
            return; // no index for the source: the mediator has said so
        logMessage(LogLevel::debug, source, "Plugin responded: {} [{}]", bound, found);
        if (found)
            candidates.push_back(bound);
    }
    uint64_t best = t;
    uint64_t distance = std::numeric_limits<uint64_t>::max();
    for (uint64_t candidate : candidates) {
        logMessage(LogLevel::debug, source, "\tCandidate for closest: {}", candidate);
        uint64_t gap = candidate > t ? candidate - t : t - candidate;
        // A candidate equal to t is skipped, so t moves only when some source has a bound
        // elsewhere. On equal gaps, the first candidate in source order stays.
        if (candidate != t && gap < distance) {
            best = candidate;
            distance = gap;
        }
    }
    logMessage(LogLevel::debug, source, "closest bound: {}", best);
    // With no usable candidate, best is still t.
    t = best;
}

void EngineCallbacks::onTimelineDatetimeChanged(uint64_t t)
{
    TimelineModel& model = _engine->timeline.model;
    uint64_t previous = t;
    uint64_t next = t;
    _engine->metadataMediator.searchPrevNext(t, _engine->renderingControl.model.renderedCollections, previous, next,
                                             1);
    model.previousData = previous;
    model.nextData = next;
    logMessage(LogLevel::debug, kSource, "{} <= {} <= {}", t, previous, next);
    // The bounds are renewed before the search, which reads the window from the same model.
    getBounds(*_engine);
}

void EngineCallbacks::onTimelineTimeframeChanged()
{
    getBounds(*_engine);
}

void EngineCallbacks::onUserCollectionSelected(uint32_t collectionId)
{
    // The local collection is looked up with source id 1 and the given collection number.
    const CollectionId local{1, collectionId};
    for (const auto& [id, entry] : _engine->collectionsControl.model.entries) {
        // Only a selected variable of that collection counts. Otherwise the added granule changes
        // nothing here.
        if (id.collection == local && entry.selected) {
            logMessage(LogLevel::debug, kSource, "User collection was selected");
            // One matching entry is enough, so the update runs once.
            renderedCollectionsChanged({local}, {}, *_engine);
            return;
        }
    }
}

void EngineCallbacks::onSourceInitialized(const std::set<CollectionId>& collections)
{
    logMessage(LogLevel::debug, kSource, "Source initialized!!!!");
    for (const auto& id : collections)
        logMessage(LogLevel::debug, kSource, " - collection {}/{}", id.sourceId, id.collectionId);
    // Entries are built for the source's collections, and a failure is only logged.
    if (!_engine->collectionsControl.model.buildEntries(collections))
        logMessage(LogLevel::error, kSource, "Failed to add collections");
}

void EngineCallbacks::onRenderedCollectionsChanged(const std::set<CollectionId>& added,
                                                   const std::set<CollectionId>& removed)
{
    renderedCollectionsChanged(added, removed, *_engine);
}

void EngineCallbacks::onRenderingChanged()
{
    _engine->updateRenderSet();
}

void EngineCallbacks::onVariableSelected(const VariableId& id, bool selected)
{
    if (selected)
        _engine->renderingControl.addRendering(id);
    else
        _engine->renderingControl.removeRendering(id);
    // The render set is rebuilt after every single selection change.
    _engine->updateRenderSet();
}

void EngineCallbacks::onVariableSelectionSync(const VariableId& id)
{
    RenderingControl& rendering = _engine->renderingControl;
    // Afterwards, an entry is rendered exactly when it equals id. With A and B rendered, a sync to
    // C removes A and B and adds C. Renderings of ids that are not entries are left alone.
    for (const auto& [entry, unused] : _engine->collectionsControl.model.entries) {
        const bool listed = rendering.widgets().count(entry) > 0;
        if (entry == id && !listed)
            rendering.addRendering(entry);
        else if (entry != id && listed)
            rendering.removeRendering(entry);
    }
}

void EngineCallbacks::onUserShapeAdded(const RenderableId& id)
{
    GranuleMetadata granule;
    granule.dataId = userShapeDataId(id);
    granule.sourceId = id.granuleSourceId;
    granule.granuleId = id.granuleId;
    granule.collectionId = id.collectionId;
    // Twelve hours either side of the timeline's datetime, kept within the
    // unsigned range at both ends.
    const uint64_t t = _engine->timeline.model.current();
    // Seconds become milliseconds, saturating, so a time above max/1000 becomes max instead of
    // wrapping.
    const uint64_t ms = t > std::numeric_limits<uint64_t>::max() / 1000 ? std::numeric_limits<uint64_t>::max() : t * 1000;
    // Example: t of 1000 s gives 1000000 ms, which is less than the half day, so start is 0 and
    // stop is 44200000.
    granule.start = ms > kHalfDayMs ? ms - kHalfDayMs : 0;
    granule.stop = ms < std::numeric_limits<uint64_t>::max() - kHalfDayMs ? ms + kHalfDayMs
                                                                          : std::numeric_limits<uint64_t>::max();
    IDFDescriptor resolution;
    resolution.uri = granule.dataId;
    resolution.resolution = 10000000.f;
    granule.resolutions.push_back(resolution);
    logMessage(LogLevel::debug, kSource, "user shape added: {} {}/{}/{}:{} {} {}", granule.dataId,
               id.collectionSourceId, id.collectionId, id.granuleId, id.variableId, granule.start, granule.stop);
    // The shape then goes through the local index like any other granule.
    _engine->localIndex.index.addGranule(granule);
}

void EngineCallbacks::onUserShapeRemoved(const RenderableId& id)
{
    const std::string dataId = userShapeDataId(id);
    logMessage(LogLevel::debug, kSource, "Shall we remove the user shape? {}", dataId);
    // Nothing more happens for a shape the index does not hold.
    if (!_engine->localIndex.index.removeGranule(dataId))
        return;
    // The timeline reads the collection's coverage again, while it is shown.
    const CollectionId collection = id.collection();
    // A collection that is not rendered is left for the next time it is shown.
    if (_engine->renderingControl.model.renderedCollections.count(collection) != 0)
        renderedCollectionsChanged({collection}, {}, *_engine);
}

} // namespace Vorlanex
