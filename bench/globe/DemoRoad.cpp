/*
 * Wires the engine to the demo plug-ins, in-memory stores, test catalogue and fake views, with the
 * benchmark's globe renderer, and finds which scene entities belong to a variable's collection.
 * Members are built in declaration order, so the view exists before the constructor body passes
 * its renderer to engine.init.
 */
#include "DemoRoad.h"

#include "data/TimelineCfg.h"
#include "globe/MapMain.h"
#include "globe/SceneContext.h"

#include <filesystem>
#include <string>

namespace GlobeBench {

using namespace Vorlanex;

DemoRoad::DemoRoad()
{
    Engine& engine = application.engine;
    engine.settings.plugins = std::filesystem::path(VORLANEX_DEMO_PLUGINS).parent_path().string();
    engine.settings.colormaps = std::string(VORLANEX_DEMO_WORKSPACE) + "/colormaps";
    engine.settings.minGranuleScreenEstate = 0.05f;
    // init comes before the callbacks and the control models, which are set up on the initialised
    // engine.
    engine.init(view.renderer.get(), &metadata, &store, &loader, nullptr);
    callbacks.install(engine);
    engine.collectionsControl.init(&engine.metadataMediator, &catalogue);
    engine.renderingControl.init(&list, &engine.colormapManager);
    TimelineCfg timelineCfg;
    timelineCfg.minYear = 2000;
    timelineCfg.maxYear = 2100;
    engine.timeline.init(&timelineView, timelineCfg);
    // One data worker on the application's scheduler, handed to the engine as its data pool before
    // the "embedded" source is added.
    application.dataWorkers.init(1, &application.dataScheduler);
    engine.dataPool = &application.dataWorkers;
    engine.sourcesControl.addSource("embedded");
}

DemoRoad::~DemoRoad()
{
    // Stops the application before the members are destroyed in reverse order.
    application.stop();
}

std::vector<Pickable*> DemoRoad::shown(const VariableId& variable)
{
    std::vector<Pickable*> found;
    // An entity matches on source and collection ids alone, so every granule of the collection is
    // returned.
    view.renderer->map->sceneContext->index.forEach([&](Pickable* const& entity) {
        if (entity->id.collectionSourceId == variable.collection.sourceId &&
            entity->id.collectionId == variable.collection.collectionId)
            found.push_back(entity);
    });
    return found;
}

} // namespace GlobeBench
