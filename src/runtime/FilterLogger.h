#pragma once

#include "runtime/SimpleLogger.h"

#include <map>
#include <string>

namespace Vorlanex {

// A SimpleLogger that drops the lines less severe than a maximum level.
class FilterLogger : public SimpleLogger {
public:
    // An unknown level name lets every level through.
    explicit FilterLogger(const std::string& maxLevel);

    bool log(const std::string& level, const std::string& source, const std::string& message) override;

private:
    std::map<std::string, int> _ranks;
    int _maxRank;
};

} // namespace Vorlanex
