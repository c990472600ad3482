#pragma once

#include "runtime/ILogHandler.h"

namespace Vorlanex {

// Writes debug and info lines to standard output and warn, error and fatal
// lines to standard error in red; any other level text is dropped.
class SimpleLogger : public virtual ILogHandler {
public:
    bool log(const std::string& level, const std::string& source, const std::string& message) override;
};

} // namespace Vorlanex
