#pragma once

#include "engine/IPluginsLoader.h"
#include "engine/PluginInfo.h"

#include <map>
#include <string>

namespace Vorlanex {

// The registry of plug-in libraries by path. Every walk over it runs in
// ascending byte order of the paths.
class PluginsManager {
public:
    PluginsManager() = default;
    virtual ~PluginsManager();
    PluginsManager(const PluginsManager&) = delete;
    PluginsManager& operator=(const PluginsManager&) = delete;

    void setLoader(IPluginsLoader* loader) { _loader = loader; }
    IPluginsLoader* loader() const { return _loader; }

    // Lists the libraries below dir and probes each: opened, described and
    // closed again. False when dir cannot be listed.
    bool discover(const std::string& dir);

    // The first entry of that kind, name and version, or null.
    PluginInfo* find(const std::string& kind, const std::string& name, const std::string& version, bool& found);
    // That entry with its library open and its entry points resolved, or null.
    PluginInfo* load(const std::string& kind, const std::string& name, const std::string& version, bool& ok);
    // One instance of that plug-in is gone: the library closes when it was the last.
    void releaseInstance(const std::string& kind, const std::string& name, const std::string& version);
    // Closes every library still open (instances must be gone by then).
    void releaseAll();

    const std::map<std::string, PluginInfo>& registry() const { return _registry; }

private:
    void probe(const std::string& path);

    std::map<std::string, PluginInfo> _registry;
    IPluginsLoader* _loader = nullptr;
};

} // namespace Vorlanex
