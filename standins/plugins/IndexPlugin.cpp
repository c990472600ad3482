/*
 * Serves the demo schedule as an index source. The constructor describes every slot of every
 * collection, without grids, into a UserGenerated store, and each query is answered by that store.
 * searchGranules then adds grids only to the granules it just returned, rebuilding each grid from
 * the slot that the granule id points back to. canHandle accepts only the demo source's URI, and
 * the C functions at the end are the plugin entry points.
 */
#include "DemoData.h"

#include "engine/IIndexServiceConnector.h"
#include "engine/UserGenerated.h"

namespace {

using namespace Vorlanex;

// The granules of the source "embedded". They are searched the way the local
// index searches its own; the grids, the bulk of the metadata, are only built
// for the granules a search returns.
class DemoIndex : public IIndexServiceConnector {
public:
    DemoIndex()
    {
        for (uint32_t collection : Demo::collections()) {
            for (const auto& slot : Demo::schedule(collection)) {
                GranuleMetadata granule = Demo::describe(slot, false);
                _granules.index.addGranule(granule);
            }
        }
    }

    bool init(const Settings&) override { return true; }

    bool searchGranules(const GranuleSearchQuery& query, std::vector<GranuleMetadata>& found) override
    {
        // found may already hold results; only the entries from before onwards come from this
        // search.
        size_t before = found.size();
        _granules.searchGranules(query, found);
        for (size_t i = before; i < found.size(); ++i) {
            Demo::Slot slot;
            // A granule whose id does not lead back to a slot keeps its empty grids.
            if (!Demo::slotOf(found[i], slot))
                continue;
            const auto& levels = Demo::levels(slot.collection);
            // describe pushed resolutions in level order, so resolution k belongs to level k; the
            // bound on both sizes stops at the shorter list.
            for (size_t k = 0; k < found[i].resolutions.size() && k < levels.size(); ++k)
                found[i].resolutions[k].grid = Demo::grid(slot, levels[k]);
        }
        // True only when this search added at least one granule.
        return found.size() > before;
    }

    std::pair<bool, bool> searchPrevNext(uint64_t current, const std::set<CollectionId>& collections,
                                         uint64_t& previous, uint64_t& next, uint64_t minDelta) override
    {
        return _granules.searchPrevNext(current, collections, previous, next, minDelta);
    }

    bool searchClosestBound(uint64_t current, const std::set<CollectionId>& collections, uint64_t& bound) override
    {
        return _granules.searchClosestBound(current, collections, bound);
    }

    bool getCoverage(const std::set<CollectionId>& collections, EventsCoverage& coverage) override
    {
        return _granules.getCoverage(collections, coverage);
    }

    bool getCollectionCoverage(const CollectionId& collection, EventsCoverage& coverage) override
    {
        return _granules.getCollectionCoverage(collection, coverage);
    }

    bool canHandle(const std::string& uri) override { return uri == Demo::sourceUri; }

private:
    UserGenerated _granules;
};

} // namespace

extern "C" {
const char* pluginName() { return "Vorlanex demo index"; }
const char* pluginVersion() { return "1.0"; }
const char* pluginDescription() { return "Granules of the analytic demo collections, 2025 and 2026"; }
const char* pluginAPI() { return "index"; }
// Returns a new heap object on each call.
Vorlanex::IIndexServiceConnector* createPlugin() { return new DemoIndex(); }
}
