// The assembled viewer on the machine's GL implementation, built as main
// builds it on the demo workspace: the frame with every default panel shown
// and the demo sea surface temperature on the globe, against a frame of the
// globe alone in the same run; and the time from a click on the catalogue's
// row (an X event through the server to the window) to the first frame that
// shows the data.

#include "XEvents.h"

#include "app/Application.h"
#include "app/ViewerAssembly.h"
#include "engine/DummyMetadataStore.h"
#include "engine/InMemoryDataStore.h"
#include "engine/PluginsLoaderImpl.h"
#include "gl/RendererResources.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/Pickable.h"
#include "globe/SceneContext.h"
#include "protocol/SocketFactoryImpl.h"
#include "protocol/SocketsMonitorImpl.h"
#include "runtime/GUIDImpl.h"
#include "runtime/PathImpl.h"
#include "runtime/ProcessSettings.h"
#include "runtime/SettingsINI.h"
#include "runtime/SinkEventHandler.h"
#include "runtime/StateSQLite.h"
#include "runtime/WindowGLFW.h"
#include "ui/NanoguiBlueprintFactory.h"
#include "ui/NanoguiUI.h"
#include "ui/views/NanoguiAdvancedRenderingControl.h"
#include "ui/views/NanoguiCollectionsControl.h"
#include "ui/views/NanoguiRenderingWidget.h"
#include "ui/widgets/NanoguiCheckbox.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <nanogui/button.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Vorlanex;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr uint64_t kMarch7Noon = 1741348800;
const VariableId kSst{2, 1, 1};
using Clock = std::chrono::steady_clock;

// main's frame objects and steps, on the demo workspace's configuration with
// a state file of its own.
struct Viewer {
    bool open()
    {
        const std::string workspace = VORLANEX_DEMO_WORKSPACE;
        Engine& engine = application.engine;
        if (!settingsStore.load(engine.settings, workspace + "/vorlanex.ini"))
            return false;
        engine.settings.plugins = workspace + "/plugins";
        engine.settings.colormaps = workspace + "/colormaps";
        engine.settings.state = (std::filesystem::temp_directory_path() / "vorlanex-viewer-bench.sqlite").string();
        std::filesystem::remove(engine.settings.state);
        engine.settings.index.clear();
        resources.shadersDir = workspace + "/GLSL/";
        resources.worldMapPath = workspace + "/images/earth_highres.png";
        resources.arrowsDir = workspace + "/images/arrows/pgm/";
        resources.windBarbsDir = workspace + "/images/windBarbs/pgm/";
        if (!window.init(engine.settings) || !window.createWindow(kWidth, kHeight))
            return false;
        application.window = &window;
        application.settingsStore = &settingsStore;
        application.stateStore = &stateStore;
        if (!application.dataWorkers.init(1, &application.dataScheduler))
            return false;
        engine.dataPool = &application.dataWorkers;

        blueprintFactory.parent = &ui.renderer;
        if (!ui.init(window, engine.settings, &engine.state))
            return false;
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

    ~Viewer()
    {
        application.stop();
        if (assembly)
            assembly->releaseGlobeView();
    }

    // One turn of the frame loop.
    void loopOnce()
    {
        application.engine.mainThreadQueue.drain();
        application.dispatchDisplayJobs(assembly->renderer());
        window.frame();
    }

    bool loopUntil(const std::function<bool()>& condition)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (Clock::now() > deadline)
                return false;
            loopOnce();
        }
        return true;
    }

    bool shows(uint64_t granuleId)
    {
        bool found = false;
        assembly->renderer()->map->sceneContext->index.forEach([&](Pickable* const& entity) {
            found = found || (entity->id.collection() == kSst.collection && entity->id.variableId == kSst.variableId &&
                              (granuleId == 0 || entity->id.granuleId == granuleId));
        });
        return found;
    }

    // The catalogue row's tick box, in window pixels.
    nanogui::Vector2i tickBox()
    {
        nanogui::Widget* row = assembly->tree.cataloguePanel->row(kSst);
        return row->absolutePosition() + nanogui::Vector2i(10, row->height() / 2);
    }

    // A left click there, through the X server.
    void click(const nanogui::Vector2i& at)
    {
        GLFWwindow* handle = window.glfwWindow();
        XEvents::sendMotion(handle, at.x(), at.y());
        glfwPollEvents();
        // Apart from the last click by more than nanogui's double-click time.
        glfwSetTime(glfwGetTime() + 1.0);
        XEvents::sendButtonAt(handle, 1, true, at.x(), at.y());
        XEvents::sendButtonAt(handle, 1, false, at.x(), at.y());
    }

    SettingsINI settingsStore;
    StateSQLite stateStore;
    WindowGLFW window;
    PluginsLoaderImpl pluginsLoader;
    SocketsMonitorImpl socketsMonitor;
    SocketFactoryImpl socketFactory;
    InMemoryDataStore dataStore;
    DummyMetadataStore metadataStore;
    SinkEventHandler sink;
    RendererResources resources;
    Application application;
    NanoguiBlueprintFactory blueprintFactory{nullptr};
    NanoguiUI ui;
    std::unique_ptr<ViewerAssembly> assembly;
};

Viewer* viewer = nullptr;
double globeFrameSeconds = 0.0;

// The globe alone, measured before any data or panel is drawn: no data, no
// user interface; the unit of the frame's ratio.
double medianGlobeFrame()
{
    std::vector<double> times;
    for (int i = 0; i < 60; ++i) {
        auto start = Clock::now();
        viewer->assembly->renderer()->render();
        glFinish();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

// One frame's renderers, with the frame's ratio to the globe alone.
template <typename Frame>
void timed(benchmark::State& state, Frame frame)
{
    double total = 0.0;
    for (auto _ : state) {
        auto start = Clock::now();
        frame();
        glFinish();
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double perFrame = total / static_cast<double>(state.iterations());
    state.counters["ms"] = perFrame * 1e3;
    state.counters["globe_ms"] = globeFrameSeconds * 1e3;
    state.counters["vs_globe"] = globeFrameSeconds > 0 ? perFrame / globeFrameSeconds : 0.0;
}

// The frame as the window draws it: the globe with the sea surface
// temperature, then the rendering menu, the palette open on it, the
// timeline, the side menu on the catalogue and the camera panel.
void BM_AssembledViewerFrame(benchmark::State& state)
{
    timed(state, [] { viewer->window.render(0.0, 0.0); });
}

// Its two parts: the globe with the data, and the user interface over it.
void BM_GlobeWithDataFrame(benchmark::State& state)
{
    timed(state, [] { viewer->assembly->renderer()->render(); });
}

void BM_UserInterfaceFrame(benchmark::State& state)
{
    timed(state, [] { viewer->ui.renderer.render(); });
}

// The next day after t on which the demo has a sea surface temperature.
uint64_t nextDayWithData(uint64_t t)
{
    Engine& engine = viewer->application.engine;
    for (;;) {
        t += 86400;
        std::vector<CollectionRequest> requests{{kSst.collection, false}};
        MetadataMediator::GranulesByCollection found;
        engine.metadataMediator.searchGranules(t, t, t, requests, 0.f, found);
        if (!found.empty())
            return t;
    }
}

// A click on the catalogue's row with the timeline on a day not loaded yet:
// the click's way through the server and the screen, the granule search, the
// demo plug-in's load on the data worker, the data set built, handed over,
// uploaded and drawn, until the frame that shows it is finished.
void BM_CatalogueClickToFirstFrame(benchmark::State& state)
{
    Engine& engine = viewer->application.engine;
    uint64_t t = kMarch7Noon;
    for (auto _ : state) {
        state.PauseTiming();
        if (engine.collectionsControl.model.entries.at(kSst).selected)
            engine.collectionsControl.model.setSelected(kSst, false, false);
        viewer->loopUntil([] { return !viewer->shows(0); });
        t = nextDayWithData(t); // a day whose field is not in memory yet
        engine.timeline.model.setDatetime(t, false);
        const nanogui::Vector2i at = viewer->tickBox();
        viewer->loopOnce();
        state.ResumeTiming();

        viewer->click(at);
        const bool shown = viewer->loopUntil([] { return viewer->shows(0); });
        viewer->loopOnce(); // the frame that draws it
        glFinish();

        state.PauseTiming();
        if (!shown) {
            state.SkipWithError("the ticked variable never reached the globe");
            return;
        }
        state.ResumeTiming();
    }
}

BENCHMARK(BM_AssembledViewerFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobeWithDataFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UserInterfaceFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogueClickToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

// The sea surface temperature on the globe and the palette open on it.
bool showEveryPanel()
{
    Engine& engine = viewer->application.engine;
    engine.timeline.model.setDatetime(kMarch7Noon, false);
    viewer->loopOnce();
    engine.collectionsControl.model.setSelected(kSst, true, false);
    if (!viewer->loopUntil([] { return viewer->shows(0); }))
        return false;
    auto* row = dynamic_cast<NanoguiRenderingWidget*>(engine.renderingControl.widgets().at(kSst));
    engine.renderingControl.advanced.setTarget(row);
    viewer->loopOnce();
    return viewer->assembly->tree.palette->visible();
}

} // namespace

int main(int argc, char** argv)
{
    applyProcessSettings();
    pathHandler = new PathImpl();
    guidGenerator = new GUIDImpl();
    if (glfwInit() != GLFW_TRUE) {
        std::fprintf(stderr, "No display: run under a display or xvfb-run\n");
        return 1;
    }
    auto owned = std::make_unique<Viewer>();
    viewer = owned.get();
    if (!viewer->open()) {
        std::fprintf(stderr, "No OpenGL 3.3 core context or no demo workspace\n");
        return 1;
    }
    viewer->loopUntil([] { return glfwGetWindowAttrib(viewer->window.glfwWindow(), GLFW_VISIBLE) == GLFW_TRUE; });
    medianGlobeFrame(); // warm-up
    globeFrameSeconds = medianGlobeFrame();
    if (!showEveryPanel()) {
        std::fprintf(stderr, "The demo sea surface temperature never reached the globe\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    owned.reset();
    return 0;
}
