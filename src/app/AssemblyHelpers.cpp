/*
 * Links the timeline and the rendered collections to the metadata search. getBounds builds one
 * request per rendered collection and searches granules in the window around the timeline's
 * current time, at the view's ground resolution. It then hands what it found to the engine.
 * renderedCollectionsChanged updates the timeline's coverages, its previous and next data times
 * and its pending nearest flags, then calls getBounds, so every accepted change of collections
 * ends in a fresh search.
 */
#include "app/AssemblyHelpers.h"

#include "engine/Engine.h"
#include "engine/IMapView.h"
#include "runtime/Log.h"

namespace Vorlanex {

namespace {
const std::string kSource{"Main"};
}

void getBounds(Engine& engine)
{
    // The view keeps the value in its GL context for the renderers as it answers.
    const float metersPerPixel = engine.renderer != nullptr ? engine.renderer->metersPerPixel() : 0.f;
    const TimelineModel& model = engine.timeline.model;
    const uint64_t current = model.current();
    // A time frame reaching before the epoch starts at the epoch.
    const uint64_t start = current > model.past() ? current - model.past() : 0;
    const uint64_t stop = current + model.future();
    logMessage(LogLevel::debug, "Timeline", "getBounds {} {} {}", current, model.past(), model.future());

    std::vector<CollectionRequest> requests;
    for (const auto& collection : engine.renderingControl.model.renderedCollections) {
        CollectionCfg cfg;
        if (!engine.metadataMediator.getCollectionCfg(collection, cfg)) {
            logMessage(LogLevel::error, kSource, "Could not retrieve configuration for collection {}/{}",
                       collection.sourceId, collection.collectionId);
            // One collection without a configuration aborts the whole search, so nothing reaches
            // the engine.
            return;
        }
        requests.push_back({collection, cfg.mustBeCurrent});
    }
    MetadataMediator::GranulesByCollection found;
    engine.metadataMediator.searchGranules(current, start, stop, requests, metersPerPixel, found);
    logMessage(LogLevel::debug, kSource, "{} granules found", found.size());
    for (const auto& [collection, granules] : found) {
        for (const auto& granule : granules)
            logMessage(LogLevel::debug, kSource, "  ==|> {}/{}/{} {}", granule.sourceId, granule.collectionId,
                       granule.granuleId, granule.resolutions.empty() ? std::string() : granule.resolutions[0].uri);
    }
    engine.updateAfterSpatialChange(found);
}

bool renderedCollectionsChanged(const std::set<CollectionId>& added, const std::set<CollectionId>& removed,
                                Engine& engine)
{
    logMessage(LogLevel::debug, kSource, "Rendred collections changed: -{} +{}", removed.size(), added.size());
    TimelineModel& model = engine.timeline.model;
    for (const auto& collection : removed) {
        // Removing a collection that had no coverage sends no notification.
        if (model.coverages.erase(collection) > 0 && model.onCoverageChanged)
            model.onCoverageChanged();
    }
    for (const auto& collection : added) {
        EventsCoverage coverage;
        if (!engine.metadataMediator.getDataCoverage(collection, coverage)) {
            logMessage(LogLevel::error, kSource, "Could not retrieve data coverage");
            // This returns before the data times and the search are renewed.
            return false;
        }
        model.coverages[collection] = coverage;
        if (model.onCoverageChanged)
            model.onCoverageChanged();
    }
    const auto& rendered = engine.renderingControl.model.renderedCollections;
    uint64_t previous = model.current();
    uint64_t next = model.current();
    // Both bounds start at the current time, so any bound the search does not set reads as the
    // current time.
    engine.metadataMediator.searchPrevNext(model.current(), rendered, previous, next, 1);
    model.previousData = previous;
    model.nextData = next;
    logMessage(LogLevel::debug, "Timeline model", "Update timeline model");
    // The nearest modes become pending only when exactly one collection is rendered. With none or
    // several, both flags are cleared.
    const bool single = rendered.size() == 1;
    model.nearestPending = single && model.nearestMode;
    model.nearestInDayPending = single && model.nearestInDayMode;
    model.setDatetime(model.current(), true);
    // The search runs last, after the coverages, data times and datetime have been set.
    getBounds(engine);
    return true;
}

} // namespace Vorlanex
