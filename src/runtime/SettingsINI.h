#pragma once

#include "runtime/ISettingsStore.h"

#include <string>
#include <vector>

namespace Vorlanex {

// The configuration as an INI file with the sections [paths], [rendering],
// [timeline], [misc] and [processor].
class SettingsINI : public virtual ISettingsStore {
public:
    bool load(Settings& settings, const std::string& path) override;
    bool save(const Settings& settings, const std::string& path) override;

    // Appends the pieces of text cut at every delimiter.
    static void splitList(const std::string& text, const std::string& delimiter, std::vector<std::string>& out);
};

} // namespace Vorlanex
