#pragma once

// The assembled viewer as main builds it on the demo workspace, for the
// benchmarks that drive it whole: main's objects and steps, with a state
// file of the benchmark's own, its frame loop turned by the benchmark.

#include "app/Application.h"
#include "app/ViewerAssembly.h"
#include "engine/DummyMetadataStore.h"
#include "engine/InMemoryDataStore.h"
#include "engine/PluginsLoaderImpl.h"
#include "gl/RendererResources.h"
#include "protocol/SocketFactoryImpl.h"
#include "protocol/SocketsMonitorImpl.h"
#include "runtime/SettingsINI.h"
#include "runtime/SinkEventHandler.h"
#include "runtime/StateSQLite.h"
#include "runtime/WindowGLFW.h"
#include "ui/NanoguiBlueprintFactory.h"
#include "ui/NanoguiUI.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Vorlanex::BenchSupport {

constexpr int kViewerWidth = 1280;
constexpr int kViewerHeight = 800;
constexpr uint64_t kMarch7Noon = 1741348800;
// The demo's sea surface temperature.
inline const VariableId kSst{2, 1, 1};

class BenchViewer {
public:
    BenchViewer() = default;
    ~BenchViewer();
    BenchViewer(const BenchViewer&) = delete;
    BenchViewer& operator=(const BenchViewer&) = delete;

    // What main sets up before any window: its process settings and
    // services, and GLFW; false, with why on stderr, without a display.
    static bool initProcess();

    // main's steps on the demo workspace's configuration, the state in
    // stateName under the temporary directory; false without an OpenGL 3.3
    // core context or the demo workspace.
    bool open(const std::string& stateName);
    // The control socket on a free loopback port, opened last as main opens
    // it; port says where.
    bool listen();

    // One turn of main's frame loop.
    void turn() { application.turn(assembly->renderer()); }
    // Turns until condition holds; false after a minute without.
    bool turnUntil(const std::function<bool()>& condition);
    bool turnUntilVisible();

    // Whether the globe holds the demo sea surface temperature.
    bool shows();
    // The catalogue row's tick box of it, in window pixels.
    nanogui::Vector2i tickBox();
    // A left click there, through the X server.
    void click(const nanogui::Vector2i& at);
    // The next day after t on which the demo has a sea surface temperature.
    uint64_t nextDayWithData(uint64_t t);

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

} // namespace Vorlanex::BenchSupport
