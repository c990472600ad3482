/*
 * Runs the application's engine on the demo plug-ins against test services, a fake catalogue, a
 * list and a fake timeline view. start() configures and initialises the engine, installs the
 * callbacks and adds the demo source. startLoading() then gives the engine one data worker. pick()
 * ticks a variable and finds which of its granules the engine requested at a given time, and
 * info() asks the engine about that object. The destructor stops the application.
 */
#include "DemoEngine.h"

#include <filesystem>

namespace ViewTests {

using namespace Vorlanex;

DemoEngine::~DemoEngine()
{
    application.stop();
}

bool DemoEngine::start(IMapView* view, const std::string& colormaps)
{
    Engine& engine = application.engine;
    engine.settings.plugins = std::filesystem::path(VORLANEX_DEMO_PLUGINS).parent_path().string();
    // An empty argument selects the path of noColormaps.
    engine.settings.colormaps = colormaps.empty() ? noColormaps.path() : colormaps;
    engine.settings.minGranuleScreenEstate = 0.05f;
    services.view.width = 800;
    services.view.height = 600;
    services.view.mpp = 3000.f; // finer than every demo resolution: the finest is loaded
    services.view.maxTexture = 4096;
    // A null view falls back to the services' view, configured above as 800 x 600.
    engine.init(view != nullptr ? view : &services.view, &services.metadata, &services.store, &services.loader,
                nullptr);
    callbacks.install(engine);
    if (!engine.collectionsControl.init(&engine.metadataMediator, &catalogue))
        return false;
    engine.renderingControl.init(&list, &engine.colormapManager);
    TimelineCfg timelineCfg;
    timelineCfg.minYear = 2000;
    timelineCfg.maxYear = 2100;
    engine.timeline.init(&timelineView, timelineCfg);
    engine.sourcesControl.addSource("embedded");
    // Success means the demo source's catalogue listed kSst exactly once.
    return catalogue.listed.count(kSst) == 1;
}

bool DemoEngine::startLoading()
{
    // Gives the engine a pool of one worker that is fed by the application's scheduler.
    if (!application.dataWorkers.init(1, &application.dataScheduler))
        return false;
    application.engine.dataPool = &application.dataWorkers;
    return true;
}

bool DemoEngine::pick(const VariableId& variable, uint64_t t, RenderableId& id)
{
    // Nothing can be ticked until the controller has set the catalogue's click callback.
    if (!catalogue.click)
        return false;
    catalogue.click(variable, true, false);
    Engine& engine = application.engine;
    engine.timeline.model.setDatetime(t, false);
    // Builds a RenderableId for each rendered granule of the collection and returns the first one
    // the engine has requested a URI for; it is false when the collection has no rendered granules
    // or none was requested.
    auto granules = engine.renderedGranules.find(variable.collection);
    if (granules == engine.renderedGranules.end())
        return false;
    for (const GranuleMetadata& granule : granules->second) {
        const RenderableId shown(true, variable.collection.sourceId, variable.collection.collectionId,
                                 granule.sourceId, granule.granuleId, variable.variableId);
        if (engine.requestedUris.count(shown) != 0) {
            id = shown;
            return true;
        }
    }
    return false;
}

bool DemoEngine::info(const RenderableId& id, GranuleInfo& out)
{
    return application.engine.getPickedObjectInfo(id, out);
}

} // namespace ViewTests
