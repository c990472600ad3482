/*
 * Keeps the registry of plug-in libraries keyed by path and drives the loader over it: discover
 * probes each found library once to read its kind, name and version, load reopens a registered one
 * on demand, and releaseInstance and releaseAll close libraries again.
 */
#include "engine/PluginsManager.h"

#include "runtime/Log.h"

#include <set>

namespace Vorlanex {

namespace {
const std::string kSource{"Plugins manager"};
}

PluginsManager::~PluginsManager()
{
    releaseAll();
}

bool PluginsManager::discover(const std::string& dir)
{
    std::set<std::string> paths;
    if (_loader == nullptr || !_loader->listPlugins(dir, paths)) {
        logMessage(LogLevel::error, "PluginsManager", "Failed to find plugins in {}", dir);
        return false;
    }
    // Probed in ascending path order; a library that fails to open or describe itself is skipped
    // and discover still returns true.
    for (const auto& path : paths)
        probe(path);
    return true;
}

void PluginsManager::probe(const std::string& path)
{
    // operator[] creates the entry before loading, so a path that fails to open stays registered
    // with only its path set and loaded false.
    PluginInfo& entry = _registry[path];
    entry.path = path;
    if (!_loader->loadPlugin(entry))
        return;
    if (!_loader->resolveEntryPoints(entry)) {
        // The failed resolution has already closed the library.
        logMessage(LogLevel::warn, kSource, "Plugin not registred, impossible to retrieve information");
        return;
    }
    // After this close the texts and createPlugin stay in the entry with loaded false, so load
    // must open the library again before use.
    if (!_loader->releasePlugin(entry))
        logMessage(LogLevel::warn, kSource, "Failed to release a plugin, possible memory leak: {}", path);
}

PluginInfo* PluginsManager::find(const std::string& kind, const std::string& name, const std::string& version,
                                 bool& found)
{
    // Walks in path order, so of two libraries with the same kind, name and version the smaller
    // path wins.
    for (auto& [path, entry] : _registry) {
        if (entry.api == kind && entry.name == name && entry.version == version) {
            found = true;
            return &entry;
        }
    }
    found = false;
    return nullptr;
}

PluginInfo* PluginsManager::load(const std::string& kind, const std::string& name, const std::string& version,
                                 bool& ok)
{
    PluginInfo* info = find(kind, name, version, ok);
    if (info == nullptr) {
        logMessage(LogLevel::error, kSource, "Plugin not found in metadata");
        return nullptr;
    }
    // An open library is returned as it is, without resolving its entry points again; load never
    // changes instanceCount.
    if (info->loaded)
        return info;
    if (_loader == nullptr || !_loader->loadPlugin(*info)) {
        logMessage(LogLevel::error, kSource, "Plugin could not be loaded: {}", info->path);
        ok = false;
        return nullptr;
    }
    if (!_loader->resolveEntryPoints(*info)) {
        logMessage(LogLevel::error, kSource, "Could not retrieve plugin info");
        ok = false;
        return nullptr;
    }
    info->loaded = true;
    return info;
}

void PluginsManager::releaseInstance(const std::string& kind, const std::string& name, const std::string& version)
{
    bool found = false;
    PluginInfo* info = find(kind, name, version, found);
    if (info == nullptr)
        return;
    // The count never goes below zero. With PluginsLoaderImpl the release that follows closes the
    // library only once the count is zero and is refused with a warning otherwise.
    if (info->instanceCount > 0)
        info->instanceCount -= 1;
    if (_loader != nullptr)
        _loader->releasePlugin(*info);
}

void PluginsManager::releaseAll()
{
    if (_loader == nullptr)
        return;
    // Release failures are ignored; with PluginsLoaderImpl an entry still counting instances stays
    // open.
    for (auto& [path, entry] : _registry) {
        if (entry.loaded)
            _loader->releasePlugin(entry);
    }
}

} // namespace Vorlanex
