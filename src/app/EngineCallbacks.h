#pragma once

#include "data/CollectionId.h"
#include "data/RenderableId.h"
#include "data/VariableId.h"

#include <cstdint>
#include <set>

namespace Vorlanex {

class Engine;

// The application's actions that drive the data road: time changes, catalogue
// ticks, rendering changes, new sources and new local granules. The callbacks
// that need the user interface are installed elsewhere.
class EngineCallbacks {
public:
    // Installs the actions in the engine's members; the engine must outlive them.
    void install(Engine& engine);

    // The 3-D view's camera moved: the data shown follows the new view.
    void onCameraChanged();

    // The nearer data time around t (minimum distance 0); t is kept when none.
    void nearestData(uint64_t& t);
    // The data bound nearest to t over the rendered collections' index services.
    void onSearchPrevNext(uint64_t& t);
    void onTimelineDatetimeChanged(uint64_t t);
    void onTimelineTimeframeChanged();
    void onUserCollectionSelected(uint32_t collectionId);
    void onSourceInitialized(const std::set<CollectionId>& collections);
    void onRenderedCollectionsChanged(const std::set<CollectionId>& added, const std::set<CollectionId>& removed);
    void onRenderingChanged();
    void onVariableSelected(const VariableId& id, bool selected);
    void onVariableSelectionSync(const VariableId& id);
    // A shape the user finished on the globe becomes a granule of its local
    // collection, "usershape_<source>/<collection>/<granule>:<variable>", for
    // the half-day around the timeline's datetime; a deleted one leaves it.
    void onUserShapeAdded(const RenderableId& id);
    void onUserShapeRemoved(const RenderableId& id);

private:
    Engine* _engine = nullptr;
};

} // namespace Vorlanex
