/*
 * Carries the engine's start-up and shutdown and the lookups that views and commands make about
 * what is rendered. init wires the renderer, stores and plug-in loader into the members and
 * installs the callbacks linking the metadata mediator, rendering control and rendering model. It
 * then discovers plug-ins and loads the colormaps; a failure returns early and leaves the later
 * steps undone. Picking and extraction read requestedUris and renderedGranules, which the data
 * road fills. Codes for the processing server go out over one connection each, either on the
 * caller's thread or queued on the notifier's thread.
 */
#include "engine/Engine.h"

#include "engine/IDataStore.h"
#include "engine/IMapView.h"
#include "engine/IMetadataStore.h"
#include "engine/IPluginsLoader.h"
#include "protocol/ISocketFactory.h"
#include "protocol/ISocketsMonitor.h"
#include "runtime/Log.h"

#include <unistd.h>

#include <cmath>
#include <limits>

namespace Vorlanex {

namespace {

const std::string kSource{"Engine"};

// Milliseconds to whole seconds, truncated.
uint64_t toSeconds(uint64_t milliseconds)
{
    // Multiplied by 0.001 in double, then truncated by the cast: 1999 ms gives 1.999, so 1 s.
    return static_cast<uint64_t>(static_cast<double>(milliseconds) * 0.001);
}

const GranuleMetadata* findGranule(const std::vector<GranuleMetadata>& granules, const RenderableId& id)
{
    // A linear search that compares only the granule's source and id, not the collection or
    // variable of id, so callers pass the list of id's own collection.
    for (const auto& granule : granules) {
        if (granule.sourceId == id.granuleSourceId && granule.granuleId == id.granuleId)
            return &granule;
    }
    return nullptr;
}

// The physical value that stands for missing data in a field's first channel.
float fillValueOf(const BucketInfo& info)
{
    if (info.fillValues.empty())
        return std::numeric_limits<float>::quiet_NaN(); // no value is missing
    // Only the first channel counts; a missing offset is 0 and a missing scale 1, so raw fill
    // -9999 with scale 0.01 and offset 5 gives 5 + 0.01 × -9999 = -94.99.
    float offset = info.offsets.empty() ? 0.f : info.offsets[0];
    float scale = info.scaleFactors.empty() ? 1.f : info.scaleFactors[0];
    return offset + scale * info.fillValues[0];
}

// Connects to the server, sends the code as 8 bytes, least significant first,
// and closes; connected tells whether the connection was made.
bool deliverCode(ISocketFactory* factory, ISocketsMonitor* monitor, const std::string& host, int64_t port,
                 uint64_t code, bool& connected)
{
    connected = false;
    int64_t fd = -1;
    if (factory != nullptr)
        fd = factory->createClientSocket(host, port, connected);
    // A negative descriptor counts as no connection even when connected was set, so the caller
    // reports a connection failure rather than a send failure.
    if (!connected || fd < 0) {
        connected = false;
        return false;
    }
    uint8_t bytes[8];
    // Little-endian by shifting, whatever the host's byte order: code 0x0102 gives bytes 02 01 00
    // 00 00 00 00 00.
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(code >> (8 * i));
    // Without a monitor nothing is sent, but the socket is still closed.
    bool sent = monitor != nullptr && monitor->send(static_cast<int>(fd), bytes, sizeof bytes);
    // The server reads only these 8 bytes; leaving the connection open would
    // leak one descriptor per notification.
    ::close(static_cast<int>(fd));
    return sent;
}

} // namespace

Engine::~Engine()
{
    // _shutDown is set at the start of shutdown, so an owner that already called it is not stopped
    // a second time.
    if (!_shutDown)
        shutdown();
}

void Engine::init(IMapView* inRenderer, IMetadataStore* metadataStore, IDataStore* dataStore,
                  IPluginsLoader* pluginsLoader, IBlueprintFactory* blueprintFactory)
{
    // Returns before any member is wired: the command worker never starts and maxTextureSize stays
    // 0.
    if (inRenderer == nullptr) {
        logMessage(LogLevel::error, "RenderingMediator", "Rendering is not possible with a null renderer.");
        return;
    }
    renderer = inRenderer;
    commandWorkers.init(1, &commandScheduler);
    // Read before the colormaps load: it caps the colour table length below and the resolution
    // choice in the data road.
    maxTextureSize = renderer->maxTextureSize();
    state.factory = blueprintFactory;
    metadataMediator.init(metadataStore, &sourcesControl.model, &localIndex);
    dataMediator.init(dataStore, &sourcesControl.model);
    if (dataStore != nullptr)
        dataStore->drawBlocksFrom(gpuDataBuilder.blocks());
    pluginsManager.setLoader(pluginsLoader);
    // Before the phases that may fail: without them the rendering list would
    // never receive a configuration nor reach the data road.
    installCallbacks();

    if (!pluginsManager.discover(settings.plugins)) {
        logMessage(LogLevel::error, kSource, "Plugins discovery failed");
        return;
    }
    // The connector managers are set only after a discovery that succeeded.
    dynamic<ICatalogueServiceConnector>::manager = &pluginsManager;
    dynamic<IIndexServiceConnector>::manager = &pluginsManager;
    dynamic<IDatastreamServiceConnector>::manager = &pluginsManager;
    // A colour table is one texture row: it must fit the GPU's texture limit.
    const size_t maxColours = maxTextureSize > 0 ? maxTextureSize : std::numeric_limits<size_t>::max();
    if (!colormapManager.loadDirectory(settings.colormaps, maxColours)) {
        logMessage(LogLevel::error, kSource, "Colormaps initialization failed");
        return;
    }
    // Reached only when every earlier step succeeded.
    sourcesControl.model.initPlugins(pluginsManager, settings);
}

void Engine::installCallbacks()
{
    metadataMediator.registrationCallback = [this](RenderingCfg* cfg) {
        logMessage(LogLevel::debug, kSource, "Variable configuration added: {}/{}:{}", cfg->id.collectionSourceId,
                   cfg->id.collectionId, cfg->id.variableId);
        // The rendering model's registerCfg result goes back to the metadata mediator as the
        // registration result.
        return renderingControl.model.registerCfg(cfg);
    };
    renderingControl.configurationChangedCallback = [this](RenderingCfg* cfg, RenderingCfgProperty) {
        // Every change, whatever the property, resends the whole configuration to the main thread.
        updateRenderingCfg(cfg);
    };
    renderingControl.labelProvider = [this](const VariableId& id, std::string& out) {
        CollectionCfg collection;
        if (!metadataMediator.getCollectionCfg(id.collection, collection)) {
            logMessage(LogLevel::error, "Main", "Could not retrieve collection cfg for {}/{}", id.collection.sourceId,
                       id.collection.collectionId);
            return false;
        }
        VariableCfg variable;
        if (!metadataMediator.getVariableCfg(id.collection, id.variableId, variable)) {
            logMessage(LogLevel::error, "Main", "Could not retrieve variable cfg for {}/{}:{}", id.collection.sourceId,
                       id.collection.collectionId, id.variableId);
            return false;
        }
        // Both lookups must succeed; the label joins them as "collection: variable", e.g. "Ocean:
        // Temperature".
        out = collection.label + ": " + variable.label;
        return true;
    };
    renderingControl.unitsProvider = [this](const VariableId& id, std::string& out) {
        VariableCfg variable;
        // out changes only when the variable is found; the final debug line prints it either way.
        bool found = metadataMediator.getVariableCfg(id.collection, id.variableId, variable);
        if (!found) {
            logMessage(LogLevel::error, kSource, "Could not retrieve variable cfg for {}/{}:{}", id.collection.sourceId,
                       id.collection.collectionId, id.variableId);
        } else {
            out = variable.units;
            logMessage(LogLevel::debug, kSource, "getUnits for {}/{}:{}  => {}", id.collection.sourceId,
                       id.collection.collectionId, id.variableId, out);
        }
        logMessage(LogLevel::debug, kSource, "-------> get renderable units {} {}", found, out);
        return found;
    };
}

void Engine::shutdown()
{
    _shutDown = true;
    // A command still queued there finds the main thread's queue closed and
    // does nothing.
    commandWorkers.stop();
    // Workers that could still call plug-ins stop before the plug-ins are released, and the
    // display queue is drained last.
    processingNotifier.stop();
    sourcesControl.model.releasePlugins();
    pluginsManager.releaseAll();
    socketsManager.stop();
    displayQueue.drain();
}

bool Engine::getPickedObjectInfo(const RenderableId& id, GranuleInfo& info)
{
    // Cleared first, so after any failure below the caller never holds a granule pointer from an
    // earlier call.
    info.granule = nullptr;
    auto uri = requestedUris.find(id);
    if (uri == requestedUris.end()) {
        logMessage(LogLevel::error, kSource, "No URI associated with renderable object");
        return false;
    }
    info.uri = uri->second;
    const CollectionId collection = id.collection();
    if (!metadataMediator.getCollectionCfg(collection, info.collection)) {
        logMessage(LogLevel::error, kSource, "Could not retrieve collection configuration for renderable object");
        return false;
    }
    if (!metadataMediator.getVariableCfg(collection, id.variableId, info.variable)) {
        logMessage(LogLevel::error, kSource, "Could not retrieve variable configuration for renderable object");
        return false;
    }
    if (!metadataMediator.getDataCoverage(collection, info.coverage)) {
        logMessage(LogLevel::error, kSource, "Could not retrieve data coverage for the collection of renderable object");
        return false;
    }
    auto granules = renderedGranules.find(collection);
    if (granules == renderedGranules.end()) {
        logMessage(LogLevel::error, kSource, "Could not find granules list for the collection of renderable object");
        return false;
    }
    // The pointer points into renderedGranules and is valid only until updateAfterSpatialChange
    // next replaces that map.
    info.granule = findGranule(granules->second, id);
    if (info.granule == nullptr) {
        logMessage(LogLevel::error, "Main", "Could not retrieve granule metadata for picked object");
        return false;
    }
    return true;
}

bool Engine::isRendered(const RenderableId& id) const
{
    auto granules = renderedGranules.find(id.collection());
    return granules != renderedGranules.end() && findGranule(granules->second, id) != nullptr;
}

bool Engine::createExtractionData()
{
    // No wired render set means there is nothing to extract, which counts as success.
    if (renderSet == nullptr)
        return true;
    for (const auto& id : *renderSet) {
        logMessage(LogLevel::debug, kSource, "Create extraction data for {}/{}/{}:{}", id.collectionSourceId,
                   id.collectionId, id.granuleId, id.variableId);
        VariableCfg variable;
        if (!metadataMediator.getVariableCfg(id.collection(), id.variableId, variable)) {
            logMessage(LogLevel::warn, kSource, "Failed to retrieve rendering configuration for extractable granule");
            continue;
        }
        // The globe's render set changes at the next frame, the time window at
        // once: a granule the timeline has just taken out is still drawn, and
        // is left out.
        auto granules = renderedGranules.find(id.collection());
        const GranuleMetadata* granule =
            granules != renderedGranules.end() ? findGranule(granules->second, id) : nullptr;
        if (granule == nullptr) {
            logMessage(LogLevel::debug, kSource, "Granule {}/{} of {}/{} has left the time window: not extracted",
                       id.granuleSourceId, id.granuleId, id.collectionSourceId, id.collectionId);
            continue;
        }
        // Nothing is loaded for the user's own shapes.
        if (requestedUris.count(id) == 0)
            continue;
        // Its data comes later than the time window: while it is on its way
        // (or not loaded at all, too small on screen) there is nothing of it
        // to extract.
        std::string uri;
        if (!drawnUri(id, *granule, uri)) {
            logMessage(LogLevel::debug, kSource, "Granule {}/{} of {}/{} has no data on the globe: not extracted",
                       id.granuleSourceId, id.granuleId, id.collectionSourceId, id.collectionId);
            continue;
        }
        logMessage(LogLevel::debug, kSource, "Found time range for granule {}/{}: [{}, {}]", id.granuleSourceId,
                   id.granuleId, granule->start, granule->stop);

        std::vector<float> fillValues;
        std::vector<std::string> fields;
        // A field is kept only when the store both has it and returns its values; fillValues stays
        // parallel to fields, one entry per kept field.
        for (const auto& field : variable.fields) {
            BucketInfo info;
            bool found = false;
            IDataStore* dataStore = dataMediator.dataStore();
            if (dataStore == nullptr || !dataStore->hasData(uri, field) ||
                dataStore->getData(uri, {field}, info, found) == nullptr || !found)
                continue;
            fillValues.push_back(fillValueOf(info));
            fields.push_back(field);
        }

        RenderableId key = id;
        // The trajectory key drops granule level and zeroes the granule part, so every granule of
        // the collection maps to one bucket and the first one kept wins.
        if (variable.renderMethod == RenderTrajectory) {
            // A trajectory is extracted once per collection, from its first granule shown.
            key = RenderableId(false, id.collectionSourceId, id.collectionId, 0, 0, id.variableId);
            if (extractions.count(key))
                continue;
        }
        // For other methods, an existing bucket of the same id is overwritten with this pass's
        // values.
        ExtractionBucket& bucket = extractions[key];
        bucket.fillValues = std::move(fillValues);
        bucket.uri = uri;
        bucket.fields = std::move(fields);
        bucket.start = toSeconds(granule->start);
        bucket.stop = toSeconds(granule->stop);
    }
    return true;
}

bool Engine::drawnUri(const RenderableId& id, const GranuleMetadata& granule, std::string& uri) const
{
    bool isDataSet = false;
    float resolution = 0.f;
    // No view, or a view that shows nothing of id, means there is no drawn URI.
    if (renderer == nullptr || !renderer->shownResolution(id, isDataSet, resolution))
        return false;
    // After a zoom the resolution chosen last is loading while the one
    // before is still drawn, and that is what an extraction takes.
    if (isDataSet) {
        // The drawn resolution is matched to the granule's levels by exact float equality. With no
        // match, or when the view shows no data set, the URI chosen last is used.
        for (const IDFDescriptor& level : granule.resolutions) {
            if (level.resolution == resolution) {
                uri = level.uri;
                return true;
            }
        }
    }
    auto requested = requestedUris.find(id);
    if (requested == requestedUris.end())
        return false;
    uri = requested->second;
    return true;
}

bool Engine::sendToProcessingServer(uint64_t code)
{
    bool connected = false;
    if (deliverCode(socketsManager.factory(), socketsManager.monitor(), settings.processorAddress,
                    settings.processorPort, code, connected))
        return true;
    // connected tells a refused connection from a failed send, so each gets its own error line.
    if (connected)
        logMessage(LogLevel::error, kSource, "Failed to send opcode through the socket");
    else
        logMessage(LogLevel::error, kSource, "Could not connect to server");
    return false;
}

void Engine::notifyProcessingServer(std::vector<uint64_t> codes, ProcessingNotifier::Done done)
{
    ISocketFactory* factory = socketsManager.factory();
    ISocketsMonitor* monitor = socketsManager.monitor();
    processingNotifier.notify(
        std::move(codes),
        [factory, monitor, host = settings.processorAddress, port = settings.processorPort](uint64_t code) {
            bool connected = false;
            if (deliverCode(factory, monitor, host, port, code, connected))
                return true;
            // A connection that failed was reported by the factory, with its reason.
            if (connected)
                logMessage(LogLevel::error, kSource, "Failed to send opcode through the socket");
            return false;
        },
        std::move(done));
}

} // namespace Vorlanex
