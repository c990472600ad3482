#pragma once

#include "engine/PluginInfo.h"

#include <set>
#include <string>

namespace Vorlanex {

// Discovery, opening, probing and release of plug-in libraries.
class IPluginsLoader {
public:
    virtual ~IPluginsLoader() = default;

    // The ".so" files one directory level below dir, hidden directories skipped.
    virtual bool listPlugins(const std::string& dir, std::set<std::string>& paths) = 0;
    virtual bool loadPlugin(PluginInfo& info) = 0;
    // Closes the library unless instances of it are still alive.
    virtual bool releasePlugin(PluginInfo& info) = 0;
    // Reads the four texts and finds createPlugin; releases the library on failure.
    virtual bool resolveEntryPoints(PluginInfo& info) = 0;
};

} // namespace Vorlanex
