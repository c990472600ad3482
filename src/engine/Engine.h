#pragma once

#include "data/CollectionId.h"
#include "data/GranuleInfo.h"
#include "data/GranuleMetadata.h"
#include "data/RenderableId.h"
#include "engine/CollectionsControl.h"
#include "engine/ColormapManager.h"
#include "engine/DataMediator.h"
#include "engine/ExtractionBucket.h"
#include "engine/MetadataMediator.h"
#include "engine/PluginsManager.h"
#include "engine/ProcessingNotifier.h"
#include "engine/RenderingControl.h"
#include "engine/SourcesControl.h"
#include "engine/Timeline.h"
#include "engine/UserGenerated.h"
#include "protocol/SocketsManager.h"
#include "renderers/GPUDataBuilder.h"
#include "runtime/DisplayQueue.h"
#include "runtime/FIFOScheduler.h"
#include "runtime/MainThreadQueue.h"
#include "runtime/Settings.h"
#include "runtime/State.h"
#include "runtime/ThreadsPool.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vorlanex {

class IBlueprintFactory;
class IDataStore;
class IMapView;
class IMetadataStore;
class IPluginsLoader;
struct DataSetLoad;
struct VariableCfg;

// The data side of the viewer: a plain aggregate whose members the
// application, the control executor and the views' callbacks reach directly.
class Engine {
public:
    Engine() = default;
    virtual ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Wires the engine to the 3-D view and the stores, finds and starts the
    // plug-ins, loads the colormaps and installs the callbacks between the
    // members. Failures are logged; start-up goes on with what was set up.
    void init(IMapView* renderer, IMetadataStore* metadataStore, IDataStore* dataStore,
              IPluginsLoader* pluginsLoader, IBlueprintFactory* blueprintFactory);

    // Stops the command worker, releases the plug-ins and empties the display
    // queue. Called once, after the application's worker pools have stopped.
    void shutdown();

    // Adopts a new table of the granules of the time window (or keeps its own
    // when handed renderedGranules) and rebuilds the render set.
    void updateAfterSpatialChange(const std::map<CollectionId, std::vector<GranuleMetadata>>& granules);
    // Tells the main thread what to show, loads what is missing, then prunes.
    void updateRenderSet();
    // Submits the loading of one renderable at one resolution; false when the
    // data pool refuses the job.
    bool loadGranuleData(const IDFDescriptor& resolution, const std::set<std::string>& fields,
                         const GranuleId& granule, const DataModel& model, const RenderingCfg* cfg,
                         const RenderableId& id);
    // Hands a copy of the configuration to the main thread.
    void updateRenderingCfg(const RenderingCfg* cfg);

    // What the granule dialog shows of a picked renderable; fields found before
    // a failure keep their values.
    bool getPickedObjectInfo(const RenderableId& id, GranuleInfo& info);
    // Whether the granule of id is one of the time window's rendered ones.
    bool isRendered(const RenderableId& id) const;
    // Prepares one extraction bucket per renderable shown.
    bool createExtractionData();
    // Tells the processing server, over a fresh connection, what to do next.
    // Waits for the server (at most the socket factory's connect time-out).
    bool sendToProcessingServer(uint64_t code);
    // The same for each code in order, on the notifier's thread: the caller
    // never waits. A server that cannot be reached costs the socket factory's
    // one error line, and the codes after the failed one are dropped. done,
    // when given, is told on that thread whether every code went out.
    void notifyProcessingServer(std::vector<uint64_t> codes, ProcessingNotifier::Done done = {});

    std::map<CollectionId, std::vector<GranuleMetadata>> renderedGranules;
    MetadataMediator metadataMediator;
    DataMediator dataMediator;
    ThreadsPool* dataPool = nullptr; // the "data workers"; set by the application
    Timeline timeline;
    RenderingControl renderingControl;
    SourcesControl sourcesControl;
    CollectionsControl collectionsControl;
    IMapView* renderer = nullptr; // the 3-D view, set by init
    PluginsManager pluginsManager;
    ColormapManager colormapManager;
    Settings settings;
    State state;
    SocketsManager socketsManager;
    DisplayQueue displayQueue;
    // What other threads (the control protocol) ask of the main thread's
    // objects; drained by the frame loop before each frame.
    MainThreadQueue mainThreadQueue;
    GPUDataBuilder gpuDataBuilder;
    std::map<RenderableId, ExtractionBucket> extractions;
    std::map<RenderableId, std::string> requestedUris; // the URI chosen last per renderable
    UserGenerated localIndex;
    uint32_t maxTextureSize = 0;
    ProcessingNotifier processingNotifier;

    // Wired by the application; none is owned.
    const std::set<RenderableId>* renderSet = nullptr; // what the window bridge shows

    // The long part of control commands (a search, the copy of a large pushed
    // granule), away from the frame loop; one at a time, so that those of
    // several clients take turns. Started by init, stopped by shutdown before
    // the plug-ins it calls go; last, so that it is joined before any member
    // it reads is destroyed.
    FIFOScheduler commandScheduler;
    ThreadsPool commandWorkers;

private:
    void installCallbacks();
    void loadRenderable(const RenderableId& id, const GranuleMetadata& granule, const VariableCfg& variable,
                        float screenResolution, int width, int height);
    // The position of the resolution to load, or -1 when there is none to
    // load. anySize: the coarsest is taken even when the granule covers too
    // little of the screen to be worth it (a trajectory is small at every zoom).
    int selectResolution(const GranuleMetadata& granule, float screenResolution, int width, int height,
                         bool anySize) const;
    // Whether the view shows id already at that resolution.
    bool isShown(const RenderableId& id, float resolution) const;
    // The URI of the data of id that the view draws, granule's resolution
    // drawn; false when it draws none of it.
    bool drawnUri(const RenderableId& id, const GranuleMetadata& granule, std::string& uri) const;
    void completeLoad(const DataSetLoad& load);

    bool _shutDown = false;
    // Loads handed to the data pool whose job has not ended, by renderable and
    // URI: the render set is rebuilt several times per user action, and asking
    // again meanwhile would only be refused.
    std::mutex _loadsMutex;
    std::set<std::pair<RenderableId, std::string>> _loadsInFlight;
    // Downloads on their way, by the data scheduler's key, with the loads of
    // other renderables of the same data (the wind as arrows and as barbs)
    // that wait for them: the scheduler refuses a second download of it.
    std::map<std::string, std::vector<std::function<void()>>> _downloadsAwaited;
};

} // namespace Vorlanex
