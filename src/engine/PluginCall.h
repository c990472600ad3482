#pragma once

#include "runtime/Log.h"

#include <exception>
#include <string>
#include <utility>

namespace Vorlanex {

// Runs one call into a plug-in and returns what it returns. Plug-ins are code
// from outside: whatever one throws stops here, is logged with the plug-in and
// the call, and the call counts as failed (its result is `failed`).
template <typename Result, typename Call>
Result callPlugin(const std::string& plugin, const char* call, Result failed, Call&& body) noexcept
{
    try {
        return std::forward<Call>(body)();
    } catch (const std::exception& error) {
        logMessage(LogLevel::error, "Plugins", "Plug-in {} threw from {}: {}", plugin, std::string(call),
                   std::string(error.what()));
    } catch (...) {
        logMessage(LogLevel::error, "Plugins", "Plug-in {} threw from {}", plugin, std::string(call));
    }
    return failed;
}

} // namespace Vorlanex
