#include "app/BuildInfo.h"
#include "runtime/FilterLogger.h"
#include "runtime/GUIDImpl.h"
#include "runtime/Log.h"
#include "runtime/PathImpl.h"
#include "runtime/SettingsINI.h"
#include "runtime/SimpleLogger.h"
#include "runtime/State.h"
#include "runtime/StateSQLite.h"

#include <cxxopts.hpp>

#include <cstdlib>
#include <iostream>
#include <memory>

using namespace Vorlanex;

namespace {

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

} // namespace

int main(int argc, char** argv)
{
    SettingsINI settingsStore;
    StateSQLite stateStore;
    Settings settings;
    State state;

    setenv("TZ", "UTC", 1);
    tzset();
    ProcessServices services;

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

    if (!settingsStore.load(settings, config)) {
        logMessage(LogLevel::error, "Application", "Could not load settings from {}", config);
        std::cerr << "Failed to initalize application" << std::endl;
        return 1;
    }
    settings.debug = debug;

    if (!stateStore.setPath(settings.state) || !stateStore.load(state)) {
        std::cerr << "Could not load state" << std::endl;
        return 1;
    }

    std::cout << "Vorlanex: configuration and state loaded from " << config << "; the globe window is not part of "
              << "this build yet." << std::endl;
    return 0;
}
