#pragma once

#include "data/CollectionId.h"
#include "data/GranuleInfo.h"
#include "data/GranuleMetadata.h"
#include "data/RenderableId.h"
#include "engine/CollectionsControl.h"
#include "engine/ColormapManager.h"
#include "engine/ExtractionBucket.h"
#include "engine/MetadataMediator.h"
#include "engine/PluginsManager.h"
#include "engine/RenderingControl.h"
#include "engine/SourcesControl.h"
#include "engine/Timeline.h"
#include "engine/UserGenerated.h"
#include "runtime/DisplayQueue.h"
#include "runtime/Settings.h"
#include "runtime/State.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vorlanex {

class IDataStore;
class ISocketFactory;
class ISocketsMonitor;

// The data side of the viewer: a plain aggregate whose members the
// application, the control executor and the views' callbacks reach directly.
class Engine {
public:
    Engine() = default;
    virtual ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Releases the plug-ins and empties the display queue. Called once, after
    // the worker pools have stopped.
    void shutdown();

    // What the granule dialog shows of a picked renderable; fields found before
    // a failure keep their values.
    bool getPickedObjectInfo(const RenderableId& id, GranuleInfo& info);
    // Prepares one extraction bucket per renderable shown.
    bool createExtractionData();
    // Tells the processing server, over a fresh connection, what to do next.
    bool sendToProcessingServer(uint64_t code);

    std::map<CollectionId, std::vector<GranuleMetadata>> renderedGranules;
    MetadataMediator metadataMediator;
    Timeline timeline;
    RenderingControl renderingControl;
    SourcesControl sourcesControl;
    CollectionsControl collectionsControl;
    PluginsManager pluginsManager;
    ColormapManager colormapManager;
    Settings settings;
    State state;
    DisplayQueue displayQueue;
    std::map<RenderableId, ExtractionBucket> extractions;
    std::map<RenderableId, std::string> requestedUris; // the URI chosen last per renderable
    UserGenerated localIndex;
    uint32_t maxTextureSize = 0;

    // Wired by the application; none is owned.
    IDataStore* dataStore = nullptr;
    const std::set<RenderableId>* renderSet = nullptr; // what the window bridge shows
    ISocketFactory* socketFactory = nullptr;
    ISocketsMonitor* socketsMonitor = nullptr;

private:
    bool _shutDown = false;
};

} // namespace Vorlanex
