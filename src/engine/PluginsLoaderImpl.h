#pragma once

#include "engine/IPluginsLoader.h"

namespace Vorlanex {

// The plug-in loader on dlopen, dlsym, dlerror and dlclose.
class PluginsLoaderImpl : public virtual IPluginsLoader {
public:
    bool listPlugins(const std::string& dir, std::set<std::string>& paths) override;
    bool loadPlugin(PluginInfo& info) override;
    bool releasePlugin(PluginInfo& info) override;
    bool resolveEntryPoints(PluginInfo& info) override;
};

} // namespace Vorlanex
