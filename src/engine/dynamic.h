#pragma once

#include "engine/PluginCall.h"
#include "engine/PluginsManager.h"
#include "runtime/Log.h"

#include <string>
#include <utility>

namespace Vorlanex {

// The handle of one plug-in instance of interface T. The instance is deleted
// with the handle, and the library closes once its last instance is gone.
template <typename T>
class dynamic {
public:
    // The registry every handle of this kind goes back to when it ends; set
    // before the first instance is created and kept for the whole run.
    static inline PluginsManager* manager = nullptr;

    dynamic(std::string inKind, std::string inName, std::string inVersion)
        : kind(std::move(inKind)), name(std::move(inName)), version(std::move(inVersion))
    {
    }

    ~dynamic()
    {
        if (instance == nullptr)
            return;
        delete instance;
        instance = nullptr;
        if (manager != nullptr)
            manager->releaseInstance(kind, name, version);
    }

    dynamic(const dynamic&) = delete;
    dynamic& operator=(const dynamic&) = delete;

    // Loads the library and creates the instance. False, with no instance,
    // when the library cannot be loaded or its createPlugin gives nothing.
    bool create()
    {
        bool ok = false;
        PluginInfo* info = manager != nullptr ? manager->load(kind, name, version, ok) : nullptr;
        if (info == nullptr) {
            logMessage(LogLevel::error, "dynamic<T>", "Could not find plugin {}/{}@{}", kind, name, version);
            return false;
        }
        auto entry = reinterpret_cast<T* (*)()>(info->createPlugin);
        T* created = entry != nullptr ? callPlugin<T*>(name, "createPlugin", nullptr, entry) : nullptr;
        if (created == nullptr) {
            logMessage(LogLevel::error, "dynamic<T>", "Plugin {}/{}@{} did not create an instance", kind, name,
                       version);
            // Nothing of it lives: the library needs not stay open for it.
            if (info->instanceCount == 0 && manager->loader() != nullptr)
                manager->loader()->releasePlugin(*info);
            return false;
        }
        instance = created;
        info->instanceCount += 1;
        return true;
    }

    T* instance = nullptr;
    std::string kind;
    std::string name;
    std::string version;
};

} // namespace Vorlanex
