#include "app/Application.h"

#include "gl/RendererResources.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/SceneContext.h"
#include "globe/SceneGraph.h"
#include "protocol/ControlProtocolHandler.h"
#include "runtime/FrameRequests.h"
#include "runtime/IPathHandler.h"
#include "runtime/ISettingsStore.h"
#include "runtime/IStateStore.h"
#include "runtime/IWindow.h"
#include "runtime/Log.h"

#include <vector>

namespace Vorlanex {

namespace {

const std::string kSource{"Application"};

std::string joined(std::vector<std::string> parts)
{
    std::string out;
    pathHandler->join(parts, out);
    return out;
}

} // namespace

Application::~Application()
{
    if (window != nullptr)
        window->destroy();
}

bool Application::init(const std::string& workspace, const std::string& config, ISettingsStore& settings,
                       IStateStore& state, IWindow& appWindow, RendererResources& resources, bool debug)
{
    settingsStore = &settings;
    stateStore = &state;
    window = &appWindow;
    configPath = config;
    Settings& values = engine.settings;
    bool loaded = settingsStore->load(values, configPath);
    values.debug = debug;
    if (!loaded) {
        logMessage(LogLevel::error, kSource, "Could not load settings from {}", configPath);
        return false;
    }

    std::string* directories[4] = {&values.plugins, &values.colormaps, &values.operators, &values.data};
    const char* names[4] = {"plugins", "colormaps", "operators", "data"};
    for (int i = 0; i < 4; ++i) {
        if (directories[i]->empty())
            *directories[i] = joined({workspace, names[i]});
    }
    for (std::string* path : {&values.plugins, &values.colormaps, &values.operators, &values.data, &values.index,
                              &values.state})
        pathHandler->normalizePath(*path);
    for (std::string* directory : directories) {
        if (!pathHandler->isDirectory(*directory) && !pathHandler->makeDirectories(*directory, 0755)) {
            logMessage(LogLevel::error, kSource, "Could not create application directory '{}'", *directory);
            logMessage(LogLevel::error, kSource, "Could not initialize workspace");
            return false;
        }
    }

    struct PoolStart {
        ThreadsPool& pool;
        uint16_t threads;
        IJobScheduler& scheduler;
        const char* failure;
    };
    PoolStart pools[3] = {{dataWorkers, 1, dataScheduler, "Failed to initialize data workers"},
                          {processingWorkers, 5, processingScheduler, "Failed to initialize processing workers"},
                          {internalWorkers, 2, internalScheduler, "Failed to initialize internal workers"}};
    for (PoolStart& start : pools) {
        if (!start.pool.init(start.threads, &start.scheduler)) {
            logMessage(LogLevel::error, kSource, "{}", std::string(start.failure));
            logMessage(LogLevel::debug, kSource, "Init parameters: {}", start.threads);
            logMessage(LogLevel::error, kSource, "Could not initialize workers");
            return false;
        }
    }
    engine.dataPool = &dataWorkers;

    resources.shadersDir = joined({workspace, "GLSL", ""});
    resources.windBarbsDir = joined({workspace, "images", "windBarbs", "pgm", ""});
    resources.arrowsDir = joined({workspace, "images", "arrows", "pgm", ""});
    if (values.worldMap == "highres")
        resources.worldMapPath = joined({workspace, "images", "earth_highres.png"});
    else if (values.worldMap == "lowres")
        resources.worldMapPath = joined({workspace, "images", "earth_lowres.png"});
    else if (values.worldMap == "black")
        resources.worldMapPath = joined({workspace, "images", "black.png"});
    else
        resources.worldMapPath = values.worldMap;
    logMessage(LogLevel::debug, kSource, "SHADERS DIR: {}~", resources.shadersDir);
    logMessage(LogLevel::debug, kSource, "ARROWS DIR: {}#", resources.arrowsDir);
    logMessage(LogLevel::debug, kSource, "WIND BARBS DIR: {}#", resources.windBarbsDir);

    if (!window->init(values)) {
        logMessage(LogLevel::error, kSource, "Could not initialize window");
        logMessage(LogLevel::error, kSource, "Could not initialize window");
        return false;
    }
    if (!window->createWindow(values.windowWidth, values.windowHeight)) {
        logMessage(LogLevel::error, kSource, "Could not create window");
        logMessage(LogLevel::error, kSource, "Could not initialize window");
        return false;
    }
    return true;
}

bool Application::loadState()
{
    if (!stateStore->setPath(engine.settings.state)) {
        logMessage(LogLevel::error, kSource, "Could not set state path");
        return false;
    }
    return stateStore->load(engine.state);
}

bool Application::run(MapRenderer* renderer)
{
    renderer->extractionRequestCallback = [this, renderer] { handleExtractionRequest(renderer); };
    while (!_stopRequested && turn(renderer)) {
    }
    return true;
}

bool Application::turn(MapRenderer* renderer)
{
    // Control requests first: the display jobs they cause go out in the same
    // frame. They get a bounded share of the frame, the connections taking
    // turns. Work that changes what the window shows asks for its frame
    // itself, so that a request that only reads is answered without one.
    engine.mainThreadQueue.drain(MainThreadQueue::frameBudget);
    const size_t dispatched = dispatchDisplayJobs(renderer);
    FrameRequests& requests = FrameRequests::instance();
    if (dispatched > 0)
        requests.request();
    // Work left over once the budget is spent takes the next turn at once.
    if (engine.mainThreadQueue.scheduled() > 0)
        requests.skipNextWait();
    return window->frame();
}

size_t Application::dispatchDisplayJobs(MapRenderer* renderer)
{
    std::vector<DisplayJob> jobs;
    DisplayJob job;
    while (engine.displayQueue.tryPop(job)) {
        jobs.push_back(std::move(job));
        job = DisplayJob();
    }
    // Every render set comes with the prune that follows it. A prune with a
    // newer render set behind it is left to that set's own prune: the engine
    // judged the newer set against the scene as it is now, and asked for no
    // load of what it found there, so an older prune must not destroy it.
    size_t newestRenderSet = jobs.size();
    for (size_t i = 0; i < jobs.size(); ++i)
        if (jobs[i].kind == DisplayJobKind::SetRenderSet)
            newestRenderSet = i;

    for (size_t i = 0; i < jobs.size(); ++i) {
        DisplayJob& next = jobs[i];
        switch (next.kind) {
        case DisplayJobKind::SetRenderSet:
            renderer->renderSet = std::move(next.renderSet);
            break;
        case DisplayJobKind::SetData:
            addData(renderer, next);
            break;
        case DisplayJobKind::SetConfig:
            renderer->map->updateRenderingCfg(next.cfg);
            break;
        case DisplayJobKind::Prune:
            if (newestRenderSet < jobs.size() && i < newestRenderSet)
                logMessage(LogLevel::debug, kSource, "Prune left to the newer render set's");
            else
                renderer->map->removeRenderable(renderer->renderSet);
            break;
        }
    }
    return jobs.size();
}

void Application::addData(MapRenderer* renderer, DisplayJob& job)
{
    job.takeCurrentCfg();
    MapMain& map = *renderer->map;
    if (job.dataSet) {
        map.addDataSet(std::move(job.dataSet), job.cfg);
    } else {
        map.sceneGraph->addPolyline(*map.sceneContext, map.context.get(), job.polylinePoints,
                                    std::move(job.polylineValues), std::move(job.polylineMask), job.cfg,
                                    job.renderableId);
        map.pickingPassRequested = true;
    }
    // A load that ends after the timeline moved on (its renderable left the
    // render set while it ran) comes after the prune that took the renderable
    // off. It is kept, hidden, for a return of its granule: the next prune
    // shows it if the render set holds it again, and destroys it otherwise;
    // meanwhile the engine finds it there and loads it no more.
    if (renderer->renderSet.count(job.renderableId) == 0 && map.sceneGraph->nodeIndex.find(job.renderableId)) {
        logMessage(LogLevel::debug, kSource, "Data of {}/{} came after it left the render set: hidden",
                   job.renderableId.granuleSourceId, job.renderableId.granuleId);
        map.sceneGraph->setNodeVisible(job.renderableId, false);
    }
}

void Application::prepareExtractionData()
{
    engine.extractions.clear();
    logMessage(LogLevel::debug, kSource, "Extraction data buckets cleared [size={}]", engine.extractions.size());
    engine.createExtractionData();
    logMessage(LogLevel::debug, kSource, "Extraction data buckets ready");
}

bool Application::handleExtractionRequest(MapRenderer* renderer)
{
    logMessage(LogLevel::debug, kSource, "handle extraction request");
    prepareExtractionData();
    if (renderer != nullptr && renderer->map != nullptr)
        renderer->map->extractInPolygon(engine.extractions);
    logMessage(LogLevel::debug, kSource, "===> Extraction complete <===");
    return true;
}

bool Application::handleTransectRequest(MapRenderer* renderer)
{
    logMessage(LogLevel::debug, kSource, "handle transect request");
    prepareExtractionData();
    if (renderer != nullptr && renderer->map != nullptr)
        renderer->map->extractAlongPolyline(engine.extractions);
    logMessage(LogLevel::debug, kSource, "===> Transect complete <===");
    return true;
}

bool Application::openControlSocket(const std::string& interface, uint64_t port)
{
    const std::string protocol{"VORLANEX_CONTROL"};
    ProtocolHandlerFactory makeHandler = [this]() -> IProtocolHandler* {
        return new ControlProtocolHandler(&internalWorkers, &engine);
    };
    if (!engine.socketsManager.registerProtocol(protocol, std::move(makeHandler))) {
        logMessage(LogLevel::error, kSource, "Failed to register the VORLANEX_CONTROL protocol");
        return false;
    }
    // A port beyond 16 bits would silently become another one.
    if (port > 65535 || !engine.socketsManager.createServer(protocol, static_cast<int64_t>(port), interface)) {
        logMessage(LogLevel::error, kSource, "Failed to create sockets server on {}:{}", interface, port);
        return false;
    }
    return true;
}

std::atomic<bool> Application::_stopRequested{false};

void Application::requestStop()
{
    _stopRequested = true;
}

bool Application::stop()
{
    // Control requests waiting for a frame are released, and no connection
    // can queue more, before the workers that run them are joined.
    engine.mainThreadQueue.close();
    engine.socketsManager.stop();
    dataWorkers.stop();
    processingWorkers.stop();
    internalWorkers.stop();
    engine.shutdown();
    return true;
}

} // namespace Vorlanex
