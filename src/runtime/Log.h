#pragma once

#include "runtime/ILogHandler.h"

#include <fmt/format.h>

#include <string>
#include <utility>

namespace Vorlanex {

// The five level texts; callers always pass one of these.
namespace LogLevel {
inline const std::string fatal{"fatal"};
inline const std::string error{"error"};
inline const std::string warn{"warn"};
inline const std::string info{"info"};
inline const std::string debug{"debug"};
} // namespace LogLevel

// The process-wide sink, null when logging is off. Written only by main, before
// any other thread starts and after they have all ended.
extern ILogHandler* logHandler;

// Formats the message and hands it to the sink. With no sink installed this is
// one pointer test: nothing is formatted or allocated.
template <typename... Args>
void logMessage(const std::string& level, const std::string& source, fmt::format_string<Args...> format,
                Args&&... args)
{
    if (logHandler == nullptr)
        return;
    try {
        std::string text = fmt::format(format, std::forward<Args>(args)...);
        if (logHandler != nullptr)
            logHandler->log(level, source, text);
    } catch (...) {
        // A line that cannot be formatted is dropped; logging never fails its caller.
    }
}

// A value as a report line shows it: a long one is cut, never inside a UTF-8
// character, so that a name of a hundred thousand characters still makes a
// line one can read.
std::string shownValue(const std::string& value);

// Writes "[source] text" on standard error; used by reportError and reportWarning.
void writeErrorLine(const std::string& source, const std::string& text);

// For what the user must correct before the program can start (a setting, the
// state file): an error line that is logged, or, with logging off, written to
// standard error all the same.
template <typename... Args>
void reportError(const std::string& source, fmt::format_string<Args...> format, Args&&... args)
{
    if (logHandler != nullptr) {
        logMessage(LogLevel::error, source, format, std::forward<Args>(args)...);
        return;
    }
    try {
        writeErrorLine(source, fmt::format(format, std::forward<Args>(args)...));
    } catch (...) {
    }
}

// For a setting taken with a default in place of a value it does not know: a
// warning line that is logged, or, with logging off, written to standard error
// all the same.
template <typename... Args>
void reportWarning(const std::string& source, fmt::format_string<Args...> format, Args&&... args)
{
    if (logHandler != nullptr) {
        logMessage(LogLevel::warn, source, format, std::forward<Args>(args)...);
        return;
    }
    try {
        writeErrorLine(source, fmt::format(format, std::forward<Args>(args)...));
    } catch (...) {
    }
}

} // namespace Vorlanex
