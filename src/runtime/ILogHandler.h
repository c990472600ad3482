#pragma once

#include <string>

namespace Vorlanex {

// A sink for finished log lines: a level, the source component and the message.
class ILogHandler {
public:
    virtual ~ILogHandler() = default;
    // True when the line was written.
    virtual bool log(const std::string& level, const std::string& source, const std::string& message) = 0;
};

} // namespace Vorlanex
