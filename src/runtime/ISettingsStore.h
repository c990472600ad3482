#pragma once

#include "runtime/Settings.h"

#include <string>

namespace Vorlanex {

// Loads and saves the configuration record.
class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;
    // On false nothing of settings has changed.
    virtual bool load(Settings& settings, const std::string& path) = 0;
    virtual bool save(const Settings& settings, const std::string& path) = 0;
};

} // namespace Vorlanex
