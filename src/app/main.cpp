#include "app/Application.h"
#include "app/BuildInfo.h"
#include "app/ExitStatus.h"
#include "app/ListenAddress.h"
#include "app/StopOnError.h"
#include "app/ViewerAssembly.h"
#include "engine/DummyMetadataStore.h"
#include "engine/InMemoryDataStore.h"
#include "engine/PluginsLoaderImpl.h"
#include "gl/RendererResources.h"
#include "globe/MapRenderer.h"
#include "protocol/SocketFactoryImpl.h"
#include "protocol/SocketsMonitorImpl.h"
#include "runtime/FilterLogger.h"
#include "runtime/GUIDImpl.h"
#include "runtime/Log.h"
#include "runtime/PathImpl.h"
#include "runtime/ProcessSettings.h"
#include "runtime/SettingsINI.h"
#include "runtime/SimpleLogger.h"
#include "runtime/SinkEventHandler.h"
#include "runtime/WindowGLFW.h"
#include "runtime/State.h"
#include "runtime/StateSQLite.h"
#include "ui/NanoguiBlueprintFactory.h"
#include "ui/NanoguiUI.h"

// GCC 12 reports std::regex, which the option parser uses, as maybe reading
// an uninitialised std::function: a known false report of the library.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <cxxopts.hpp>
#include <regex>
#pragma GCC diagnostic pop

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>

using namespace Vorlanex;

namespace {

// SIGINT and SIGTERM close the viewer as its window's close button does; a
// second one ends it at once, should the shut-down hang.
extern "C" void onStopSignal(int signal)
{
    std::signal(signal, SIG_DFL);
    Application::requestStop();
}

// The process-wide services live for the whole run and are released in
// reverse order at exit.
struct ProcessServices {
    ProcessServices()
    {
        pathHandler = new PathImpl();
        guidGenerator = new GUIDImpl();
    }
    ~ProcessServices()
    {
        delete guidGenerator;
        guidGenerator = nullptr;
        delete logHandler;
        logHandler = nullptr;
        delete pathHandler;
        pathHandler = nullptr;
    }
};

int runViewer(int argc, char** argv)
{
    applyProcessSettings();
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
    // Declared after the window, the loader, the sockets monitor and the
    // stores, which its destructor still uses.
    Application application;
    // The user interface goes before the application destroys the window:
    // its widgets give their GL names back in the window's context.
    NanoguiBlueprintFactory blueprintFactory;
    NanoguiUI ui;

    ProcessServices services;
    ViewerAssembly assembly(application, ui);
    StopOnError stopOnError(application);

    cxxopts::Options options(argv[0], "Geolocated data visualization and manipulation tool.");
    options.add_options()("d,debug", "Enable debugging")(
        "v,verbosity", "Level max of verbosity when debug is enabled (fatal, error, warn, info, debug)",
        cxxopts::value<std::string>(), "debug")("l,listen", "Open a control socket",
                                                cxxopts::value<std::string>(), "IFACE:PORT")(
        "c,config", "Path to the configuration file", cxxopts::value<std::string>())(
        "w,workspace", "Path of the directory where Vorlanex is installed", cxxopts::value<std::string>())(
        "h,help", "Show this help message");

    cxxopts::ParseResult result;
    try {
        result = options.parse(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        std::exit(1);
    }
    if (result.count("help")) {
        std::cout << options.help({""}) << std::endl;
        return 0;
    }
    if (!result.count("workspace")) {
        std::cerr << "You must specify a value for the -w argument" << std::endl;
        std::exit(1);
    }
    std::string workspace = result["workspace"].as<std::string>();
    pathHandler->normalizePath(workspace);
    if (!result.count("config")) {
        std::cerr << "You must specify a value for the -c argument" << std::endl;
        std::exit(1);
    }
    std::string config = result["config"].as<std::string>();
    pathHandler->normalizePath(config);
    std::string listen;
    std::string listenInterface;
    uint64_t listenPort = 0;
    if (result.count("listen")) {
        listen = result["listen"].as<std::string>();
        if (!parseListenAddress(listen, listenInterface, listenPort)) {
            std::cerr << "Invalid value for the -l argument: \"" << listen
                      << "\" (expected IFACE:PORT, with a port from 1 to 65535)" << std::endl;
            std::exit(1);
        }
    }

    bool debug = result.count("debug") > 0;
    if (debug) {
        if (result.count("verbosity"))
            logHandler = new FilterLogger(result["verbosity"].as<std::string>());
        else
            logHandler = new SimpleLogger();
    }
    logMessage(LogLevel::info, "Main", "Build information");
    for (const auto& [key, value] : buildInformation())
        logMessage(LogLevel::info, "Main", "\t {}: {}", key, value);

    if (!application.init(workspace, config, settingsStore, stateStore, window, resources, debug)) {
        std::cerr << "Failed to initialize application" << std::endl;
        return 1;
    }
    Engine& engine = application.engine;

    // The screen is bound to the window before any widget exists; blueprints
    // are made on it.
    blueprintFactory.parent = &ui.renderer;
    if (!ui.init(window, engine.settings, &engine.state)) {
        std::cerr << "Could not initialize user interface." << std::endl;
        application.stop();
        return 1;
    }
    assembly.buildWidgetTree();
    if (!assembly.createGlobeView(resources)) {
        // Nothing may run on a view without a GL context.
        std::cerr << "Could not initialize the globe view." << std::endl;
        application.stop();
        return 1;
    }
    assembly.initEngine(metadataStore, dataStore, pluginsLoader, blueprintFactory);
    assembly.initControllers(socketsMonitor, socketFactory);

    // Before the saved layout is read, which then replaces their geometry.
    assembly.addDefaultComponents();
    if (!application.loadState()) {
        std::cerr << "Could not load state" << std::endl;
        application.stop();
        return 1;
    }

    assembly.installCallbacks();
    assembly.startTimeline();
    engine.sourcesControl.addSource("embedded");
    assembly.registerLocalCollections();
    assembly.fillWindowLists(sink);

    // Last, once everything a request can reach exists.
    if (!listen.empty() && !application.openControlSocket(listenInterface, listenPort)) {
        std::cerr << "Could not open the control socket on " << listen << std::endl;
        application.stop();
        return 1;
    }

    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    // At rest the loop waits for input or work instead of drawing the same
    // frame again; it still turns every quarter second, to see a stop signal.
    window.restWhenIdle(std::chrono::milliseconds(250));
    application.run(assembly.renderer());

    application.stop();
    assembly.releaseGlobeView();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return exitStatusOf([&] { return runViewer(argc, argv); }, std::cerr);
}
