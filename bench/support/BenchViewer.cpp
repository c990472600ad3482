/*
 * Builds the whole viewer the way the benchmarks need it and lets them drive its frame loop.
 * initProcess must run before any instance does anything, since it sets up the process services
 * and GLFW that open relies on. open then configures everything from the demo workspace and brings
 * up the window, one data worker, the user interface and the assembly in a fixed order. listen
 * comes after open and adds the control workers and the loopback control socket. Benchmarks then
 * turn the loop, and the helpers read the globe's scene index, find the catalogue row, inject X
 * events and search the metadata for days with data.
 */
#include "BenchViewer.h"

#include "XEvents.h"
#include "protocol/FreeLoopbackPort.h"

#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/Pickable.h"
#include "globe/SceneContext.h"
#include "runtime/GUIDImpl.h"
#include "runtime/PathImpl.h"
#include "runtime/ProcessSettings.h"
#include "ui/views/NanoguiCollectionsControl.h"
#include "ui/widgets/NanoguiCheckbox.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace Vorlanex::BenchSupport {

namespace {
using Clock = std::chrono::steady_clock;
}

bool BenchViewer::initProcess()
{
    applyProcessSettings();
    pathHandler = new PathImpl();
    guidGenerator = new GUIDImpl();
    if (glfwInit() != GLFW_TRUE) {
        std::fprintf(stderr, "No display: run under a display or xvfb-run\n");
        return false;
    }
    return true;
}

bool BenchViewer::open(const std::string& stateName)
{
    const std::string workspace = VORLANEX_DEMO_WORKSPACE;
    Engine& engine = application.engine;
    if (!settingsStore.load(engine.settings, workspace + "/vorlanex.ini"))
        return false;
    engine.settings.plugins = workspace + "/plugins";
    engine.settings.colormaps = workspace + "/colormaps";
    // The state file lives under the temporary directory and is deleted first, so loadState later
    // starts from no saved state instead of an earlier run's.
    engine.settings.state = (std::filesystem::temp_directory_path() / stateName).string();
    std::filesystem::remove(engine.settings.state);
    engine.settings.index.clear();
    resources.shadersDir = workspace + "/GLSL/";
    resources.worldMapPath = workspace + "/images/earth_highres.png";
    resources.arrowsDir = workspace + "/images/arrows/pgm/";
    resources.windBarbsDir = workspace + "/images/windBarbs/pgm/";
    if (!window.init(engine.settings) || !window.createWindow(kViewerWidth, kViewerHeight))
        return false;
    application.window = &window;
    application.settingsStore = &settingsStore;
    application.stateStore = &stateStore;
    // A single data worker on the application's data scheduler; the engine's dataPool points at it
    // from here on.
    if (!application.dataWorkers.init(1, &application.dataScheduler))
        return false;
    engine.dataPool = &application.dataWorkers;

    blueprintFactory.parent = &ui.renderer;
    if (!ui.init(window, engine.settings, &engine.state))
        return false;
    // The assembly needs the initialised UI, and its steps run in main's order: components exist
    // before loadState, and callbacks are installed only after it.
    assembly = std::make_unique<ViewerAssembly>(application, ui);
    assembly->buildWidgetTree();
    if (!assembly->createGlobeView(resources))
        return false;
    assembly->initEngine(metadataStore, dataStore, pluginsLoader, blueprintFactory);
    assembly->initControllers(socketsMonitor, socketFactory);
    assembly->addDefaultComponents();
    if (!application.loadState())
        return false;
    assembly->installCallbacks();
    assembly->startTimeline();
    engine.sourcesControl.addSource("embedded");
    assembly->registerLocalCollections();
    assembly->fillWindowLists(sink);
    return true;
}

bool BenchViewer::listen()
{
    // The workers that carry out the control requests.
    if (!application.internalWorkers.init(2, &application.internalScheduler))
        return false;
    // A port found free may be taken before the viewer binds it: a few tries.
    for (int attempt = 0; attempt < 5 && port == 0; ++attempt) {
        const uint16_t candidate = TestSupport::freeLoopbackPort();
        if (candidate != 0 && application.openControlSocket("127.0.0.1", candidate))
            port = candidate;
    }
    // port stays 0 when all five tries fail, so this reports false.
    return port != 0;
}

BenchViewer::~BenchViewer()
{
    // The wake of a resting loop goes before the window it posts to.
    window.restWhenIdle(std::chrono::milliseconds{0});
    // The application is stopped before the globe view it renders into is released.
    application.stop();
    if (assembly)
        assembly->releaseGlobeView();
}

bool BenchViewer::turnUntil(const std::function<bool()>& condition)
{
    // The condition is tested before each turn, so one that already holds returns true without
    // turning.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        turn();
    }
    return true;
}

bool BenchViewer::turnUntilVisible()
{
    return turnUntil([this] { return glfwGetWindowAttrib(window.glfwWindow(), GLFW_VISIBLE) == GLFW_TRUE; });
}

bool BenchViewer::shows()
{
    bool found = false;
    // Every entity is visited; found becomes true on any entity whose collection and variableId
    // both match kSst.
    assembly->renderer()->map->sceneContext->index.forEach([&](Pickable* const& entity) {
        found = found || (entity->id.collection() == kSst.collection && entity->id.variableId == kSst.variableId);
    });
    return found;
}

nanogui::Vector2i BenchViewer::tickBox()
{
    nanogui::Widget* row = assembly->tree.cataloguePanel->row(kSst);
    // 10 pixels right of the row's left edge and halfway down, e.g. a row at (0, 300) of height 24
    // gives (10, 312).
    return row->absolutePosition() + nanogui::Vector2i(10, row->height() / 2);
}

void BenchViewer::click(const nanogui::Vector2i& at)
{
    GLFWwindow* handle = window.glfwWindow();
    XEvents::sendMotion(handle, at.x(), at.y());
    // Apart from the last click by more than nanogui's double-click time.
    glfwSetTime(glfwGetTime() + 1.0);
    XEvents::sendButtonAt(handle, 1, true, at.x(), at.y());
    XEvents::sendButtonAt(handle, 1, false, at.x(), at.y());
}

uint64_t BenchViewer::nextDayWithData(uint64_t t)
{
    Engine& engine = application.engine;
    for (;;) {
        // Steps whole days of 86400 seconds, keeping t's time of day; the loop has no bound and
        // returns only once a search for kSst's collection at t finds a granule.
        t += 86400;
        std::vector<CollectionRequest> requests{{kSst.collection, false}};
        MetadataMediator::GranulesByCollection found;
        engine.metadataMediator.searchGranules(t, t, t, requests, 0.f, found);
        if (!found.empty())
            return t;
    }
}

} // namespace Vorlanex::BenchSupport
