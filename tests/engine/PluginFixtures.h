#pragma once

#include "engine/DummyMetadataStore.h"
#include "engine/InMemoryDataStore.h"
#include "engine/MetadataMediator.h"
#include "engine/PluginsLoaderImpl.h"
#include "engine/PluginsManager.h"
#include "engine/SourcesControl.h"
#include "engine/UserGenerated.h"
#include "engine/dynamic.h"
#include "support/TempDir.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Vorlanex::TestSupport {

// The demo plug-ins as the build placed them in the demo workspace.
inline std::string demoPlugin(const std::string& kind)
{
    return std::string(VORLANEX_DEMO_PLUGINS) + "/libdemo_" + kind + ".so";
}

// A library of the test plug-ins (tests/engine/plugins).
inline std::string testPlugin(const std::string& name)
{
    return std::string(VORLANEX_TEST_PLUGINS) + "/lib" + name + ".so";
}

// Makes dir a plug-in directory: the libraries linked into its subdirectory sub.
inline void linkPlugins(const TempDir& dir, const std::string& sub, const std::vector<std::string>& libraries)
{
    std::filesystem::path target(dir.file(sub));
    std::filesystem::create_directories(target);
    for (const auto& library : libraries)
        std::filesystem::create_symlink(library, target / std::filesystem::path(library).filename());
}

// What the engine sets up for plug-ins: the loader, the registry that every
// handle returns to, and the sources that own the handles (ended first).
struct PluginsHarness {
    PluginsHarness()
    {
        manager.setLoader(&loader);
        setManagers(&manager);
    }
    ~PluginsHarness()
    {
        sources.model.releasePlugins();
        setManagers(nullptr);
    }

    bool start(const std::string& dir, const Settings& settings = Settings())
    {
        if (!manager.discover(dir))
            return false;
        sources.model.initPlugins(manager, settings);
        return true;
    }

    const PluginInfo& entry(const std::string& path) const { return manager.registry().at(path); }

    static void setManagers(PluginsManager* to)
    {
        dynamic<ICatalogueServiceConnector>::manager = to;
        dynamic<IIndexServiceConnector>::manager = to;
        dynamic<IDatastreamServiceConnector>::manager = to;
    }

    PluginsLoaderImpl loader;
    PluginsManager manager;
    SourcesControl sources;
};

// What the engine puts in front of the plug-ins: the local stores and index
// and the mediator, which registers rendering configurations here.
struct MediatorHarness {
    void wire(SourcesControlModel& sources)
    {
        mediator.init(&metadata, &sources, &local);
        mediator.registrationCallback = [this](RenderingCfg* cfg) {
            registered.emplace_back(cfg);
            return true;
        };
    }

    DummyMetadataStore metadata;
    InMemoryDataStore store;
    UserGenerated local;
    MetadataMediator mediator;
    std::vector<std::unique_ptr<RenderingCfg>> registered;
};

} // namespace Vorlanex::TestSupport
