/*
 * Finds, opens, describes and closes plug-in shared libraries. listPlugins collects candidate .so
 * paths one directory level below a root, loadPlugin opens one and marks its PluginInfo loaded,
 * and resolveEntryPoints fills the texts and createPlugin from the open library, closing it again
 * at the first missing entry point. releasePlugin closes a library only once no instances are
 * counted. Each dl failure text is read through lastDlError right after its call, since dlerror
 * keeps only the latest error.
 */
#include "engine/PluginsLoaderImpl.h"

#include "engine/PluginCall.h"
#include "runtime/IPathHandler.h"
#include "runtime/Log.h"

#include <dlfcn.h>

#include <forward_list>

namespace Vorlanex {

namespace {

const std::string kSource{"PluginsLoaderImpl"};

// dlerror answers null when nothing failed since it was last read, and reading it clears it; that
// case gives an empty string.
std::string lastDlError()
{
    const char* text = ::dlerror();
    return text != nullptr ? std::string(text) : std::string();
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The part after the last slash: "plugins/grid" gives "grid", a path with no slash comes back
// whole, and one ending in a slash gives an empty name.
std::string nameOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A symbol that is absent, or a text entry point that answers null, is a
// missing entry point: the library cannot be described.
bool missingEntryPoint(const char* symbol, const std::string& why)
{
    // Always answers false; the underlying dl text goes only to the debug log.
    logMessage(LogLevel::error, kSource, "Plugin does not provide a {} entrypoint", std::string(symbol));
    logMessage(LogLevel::debug, kSource, "{}", why);
    return false;
}

} // namespace

// Looks exactly one level deep: the .so files directly inside each visible subdirectory of dir,
// not in dir itself nor deeper. Paths are added without clearing the set, so calls accumulate and
// duplicates collapse. False only without a path handler or when dir itself cannot be listed; an
// unreadable subdirectory is logged and skipped.
bool PluginsLoaderImpl::listPlugins(const std::string& dir, std::set<std::string>& paths)
{
    std::forward_list<std::string> entries;
    if (pathHandler == nullptr || !pathHandler->listDirectory(dir, entries))
        return false;
    for (const auto& entry : entries) {
        if (entry.empty() || !pathHandler->isDirectory(entry))
            continue;
        std::string name = nameOf(entry);
        // Skips ".", "..", hidden directories and names that begin below '.'.
        if (name.empty() || static_cast<unsigned char>(name[0]) <= '.')
            continue;
        std::forward_list<std::string> files;
        if (!pathHandler->listDirectory(entry, files)) {
            logMessage(LogLevel::warn, kSource, "Could not list files in {}", entry);
            continue;
        }
        for (const auto& file : files) {
            if (endsWith(file, ".so") && !pathHandler->isDirectory(file))
                paths.insert(file);
        }
    }
    return true;
}

// On any failure info is left as it was; instanceCount is never touched here.
bool PluginsLoaderImpl::loadPlugin(PluginInfo& info)
{
    if (info.path.empty()) {
        logMessage(LogLevel::error, kSource, "loadPlugin failed because path is empty");
        return false;
    }
    if (pathHandler == nullptr || !pathHandler->exists(info.path)) {
        logMessage(LogLevel::error, kSource, "Plugin {} does not exist", info.path);
        return false;
    }
    // A plug-in hands over objects for good (rendering configurations) whose
    // virtual tables live in its code: the code stays mapped after release so
    // that they can still be destroyed.
    void* library = ::dlopen(info.path.c_str(), RTLD_NOW | RTLD_NODELETE);
    // With RTLD_NOW every undefined symbol is bound at open, so a library with an unresolved
    // dependency fails here rather than at a later call.
    if (library == nullptr) {
        logMessage(LogLevel::error, kSource, "Could not load plugin");
        logMessage(LogLevel::debug, kSource, "{}", lastDlError());
        return false;
    }
    info.library = library;
    info.loaded = true;
    return true;
}

// Releasing a library that is not open counts as success, so a second release is harmless. While
// instances remain, or when dlclose fails, loaded stays true and the handle is kept.
bool PluginsLoaderImpl::releasePlugin(PluginInfo& info)
{
    if (!info.loaded) {
        logMessage(LogLevel::debug, kSource, "releasePlugin: was not loaded in the first place {}", info.path);
        return true;
    }
    if (info.instanceCount != 0) {
        logMessage(LogLevel::warn, kSource, "Cannot release plugin that is still in use: {} instances are active",
                   info.instanceCount);
        return false;
    }
    if (::dlclose(info.library) != 0) {
        logMessage(LogLevel::error, kSource, "Could not release plugin {}", info.path);
        logMessage(LogLevel::debug, kSource, "{}", lastDlError());
        return false;
    }
    info.library = nullptr;
    info.loaded = false;
    return true;
}

// Symbols are read in a fixed order, name, version, description, api; the first one absent or
// answering null closes the library and returns false, leaving the texts already read in info.
// createPlugin is only looked up here, never called.
bool PluginsLoaderImpl::resolveEntryPoints(PluginInfo& info)
{
    struct Text {
        const char* symbol;
        std::string PluginInfo::*field;
    };
    static const Text texts[] = {
        {"pluginName", &PluginInfo::name},
        {"pluginVersion", &PluginInfo::version},
        {"pluginDescription", &PluginInfo::description},
        {"pluginAPI", &PluginInfo::api},
    };
    for (const auto& text : texts) {
        ::dlerror();
        // dlerror was cleared just before, so after a null lookup lastDlError reports this symbol
        // and not an older failure.
        auto entry = reinterpret_cast<PluginTextEntryPoint>(::dlsym(info.library, text.symbol));
        // Each text entry point runs through callPlugin, so one that throws reads as null, the
        // same as a missing entry point.
        const char* value =
            entry != nullptr ? callPlugin<const char*>(info.path, text.symbol, nullptr, entry) : nullptr;
        if (value == nullptr) {
            missingEntryPoint(text.symbol, entry == nullptr ? lastDlError() : std::string(text.symbol) + " gave no text");
            releasePlugin(info);
            return false;
        }
        // The text is copied into the std::string at once, so the plug-in's buffer need not
        // outlive this call.
        info.*text.field = value;
    }
    ::dlerror();
    info.createPlugin = reinterpret_cast<PluginCreateEntryPoint>(::dlsym(info.library, "createPlugin"));
    if (info.createPlugin == nullptr) {
        missingEntryPoint("createPlugin", lastDlError());
        releasePlugin(info);
        return false;
    }
    return true;
}

} // namespace Vorlanex
