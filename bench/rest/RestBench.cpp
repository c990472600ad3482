// The assembled viewer as main builds it on the demo workspace, its frame
// loop drawing every frame and resting between frames as main runs it: the
// processor time of a second with nothing happening, the round trip of a
// control request, and a click on the catalogue's row to the first frame
// that shows the data.

#include "XEvents.h"
#include "protocol/ControlClient.h"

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
#include "runtime/FrameRequests.h"
#include "runtime/GUIDImpl.h"
#include "runtime/PathImpl.h"
#include "runtime/ProcessSettings.h"
#include "runtime/SettingsINI.h"
#include "runtime/SinkEventHandler.h"
#include "runtime/StateSQLite.h"
#include "runtime/WindowGLFW.h"
#include "ui/NanoguiBlueprintFactory.h"
#include "ui/NanoguiUI.h"
#include "ui/views/NanoguiCollectionsControl.h"
#include "ui/widgets/NanoguiCheckbox.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace Vorlanex;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr uint64_t kMarch7Noon = 1741348800;
const VariableId kSst{2, 1, 1};
// As main rests.
constexpr std::chrono::milliseconds kLongestRest{250};
using Clock = std::chrono::steady_clock;

double processSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A loopback port nobody listens on now.
uint16_t freePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    if (probe < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    return port;
}

// main's objects and steps, on the demo workspace's configuration with a state
// file of its own and the control socket on loopback.
struct Viewer {
    bool open()
    {
        const std::string workspace = VORLANEX_DEMO_WORKSPACE;
        Engine& engine = application.engine;
        if (!settingsStore.load(engine.settings, workspace + "/vorlanex.ini"))
            return false;
        engine.settings.plugins = workspace + "/plugins";
        engine.settings.colormaps = workspace + "/colormaps";
        engine.settings.state = (std::filesystem::temp_directory_path() / "vorlanex-rest-bench.sqlite").string();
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
        if (!application.dataWorkers.init(1, &application.dataScheduler) ||
            !application.internalWorkers.init(2, &application.internalScheduler))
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
        // A port found free may be taken before the viewer binds it: a few tries.
        for (int attempt = 0; attempt < 5 && port == 0; ++attempt) {
            const uint16_t candidate = freePort();
            if (candidate != 0 && application.openControlSocket("127.0.0.1", candidate))
                port = candidate;
        }
        return port != 0;
    }

    ~Viewer()
    {
        window.restWhenIdle(std::chrono::milliseconds{0});
        application.stop();
        if (assembly)
            assembly->releaseGlobeView();
    }

    void turn() { application.turn(assembly->renderer()); }

    bool turnUntil(const std::function<bool()>& condition)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (Clock::now() > deadline)
                return false;
            turn();
        }
        return true;
    }

    bool shows()
    {
        bool found = false;
        assembly->renderer()->map->sceneContext->index.forEach([&](Pickable* const& entity) {
            found = found || (entity->id.collection() == kSst.collection && entity->id.variableId == kSst.variableId);
        });
        return found;
    }

    // A left click on the catalogue row's tick box, through the X server.
    void clickTickBox()
    {
        nanogui::Widget* row = assembly->tree.cataloguePanel->row(kSst);
        const nanogui::Vector2i at = row->absolutePosition() + nanogui::Vector2i(10, row->height() / 2);
        GLFWwindow* handle = window.glfwWindow();
        XEvents::sendMotion(handle, at.x(), at.y());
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
    uint16_t port = 0;
};

Viewer* viewer = nullptr;

// Argument 0: a frame at every turn, as before; 1: resting as main does.
void setResting(benchmark::State& state)
{
    const bool resting = state.range(0) != 0;
    viewer->window.restWhenIdle(resting ? kLongestRest : std::chrono::milliseconds{0});
    state.SetLabel(resting ? "resting" : "every frame");
    // What came before is drawn and done with.
    const auto until = Clock::now() + std::chrono::milliseconds(500);
    viewer->turnUntil([&] { return Clock::now() > until; });
}

// A second of the loop with nothing happening: the processor time of the
// whole process (every thread) against the second.
void BM_IdleSecond(benchmark::State& state)
{
    setResting(state);
    double cpu = 0.0;
    double wall = 0.0;
    uint64_t frames = 0;
    for (auto _ : state) {
        const double cpuStart = processSeconds();
        const uint64_t framesStart = viewer->window.framesDrawn();
        const auto start = Clock::now();
        viewer->turnUntil([&] { return Clock::now() - start >= std::chrono::seconds(1); });
        wall += std::chrono::duration<double>(Clock::now() - start).count();
        cpu += processSeconds() - cpuStart;
        frames += viewer->window.framesDrawn() - framesStart;
    }
    state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
    state.counters["frames_per_s"] = wall > 0 ? static_cast<double>(frames) / wall : 0.0;
}

// GetCurrentDatetime round trips from a client thread on loopback while the
// main thread turns the loop, which runs each request between frames.
void BM_ControlRoundTrip(benchmark::State& state)
{
    setResting(state);
    constexpr int trips = 50;
    TestSupport::ControlClient client;
    if (!client.connect(viewer->port)) {
        state.SkipWithError("could not connect");
        return;
    }
    const std::string request =
        TestSupport::ControlClient::framed(FramingTest::command(API::OpCode::GetCurrentDatetime));
    double seconds = 0.0;
    for (auto _ : state) {
        std::atomic<int> done{0};
        std::atomic<bool> failed{false};
        double elapsed = 0.0;
        std::thread other([&] {
            std::string reply;
            const auto start = Clock::now();
            for (int i = 0; i < trips && !failed; ++i) {
                if (!client.sendRaw(request) || !client.readReply(reply))
                    failed = true;
                ++done;
            }
            elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        });
        viewer->turnUntil([&] { return done == trips; });
        other.join();
        if (failed) {
            state.SkipWithError("no reply");
            return;
        }
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    state.counters["ms_per_round_trip"] = 1e3 * seconds / static_cast<double>(state.iterations() * trips);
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

// A click on the catalogue's row with the timeline on a day not loaded yet,
// to the end of the first frame that shows the data: the click's way through
// the server, the load on the data worker, the hand-over and the frame.
void BM_TickToFirstFrame(benchmark::State& state)
{
    setResting(state);
    Engine& engine = viewer->application.engine;
    static uint64_t t = kMarch7Noon;
    for (auto _ : state) {
        state.PauseTiming();
        if (engine.collectionsControl.model.entries.at(kSst).selected)
            engine.collectionsControl.model.setSelected(kSst, false, false);
        FrameRequests::instance().request();
        viewer->turnUntil([] { return !viewer->shows(); });
        t = nextDayWithData(t);
        engine.timeline.model.setDatetime(t, false);
        FrameRequests::instance().request();
        viewer->turn();
        viewer->turn();
        state.ResumeTiming();

        viewer->clickTickBox();
        // The turn that hands the data over draws them.
        const bool shown = viewer->turnUntil([] { return viewer->shows(); });
        glFinish();

        if (!shown) {
            state.SkipWithError("the ticked variable never reached the globe");
            return;
        }
    }
}

BENCHMARK(BM_IdleSecond)
    ->ArgName("resting")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ControlRoundTrip)
    ->ArgName("resting")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_TickToFirstFrame)
    ->ArgName("resting")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
        std::fprintf(stderr, "No OpenGL 3.3 core context, no demo workspace or no loopback port\n");
        return 1;
    }
    viewer->turnUntil([] { return glfwGetWindowAttrib(viewer->window.glfwWindow(), GLFW_VISIBLE) == GLFW_TRUE; });
    viewer->application.engine.timeline.model.setDatetime(kMarch7Noon, false);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    owned.reset();
    return 0;
}
