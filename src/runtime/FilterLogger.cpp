/*
 * Ranks level names from fatal at 0 to debug at 4 and forwards a line only when its rank is at
 * most the chosen maximum's.
 */
#include "runtime/FilterLogger.h"

#include "runtime/Log.h"

namespace Vorlanex {

FilterLogger::FilterLogger(const std::string& maxLevel)
    : _ranks{{LogLevel::fatal, 0}, {LogLevel::error, 1}, {LogLevel::warn, 2}, {LogLevel::info, 3}, {LogLevel::debug, 4}}
{
    auto found = _ranks.find(maxLevel);
    _maxRank = found != _ranks.end() ? found->second : _ranks.at(LogLevel::debug);
}

bool FilterLogger::log(const std::string& level, const std::string& source, const std::string& message)
{
    auto found = _ranks.find(level);
    // A level name not in the table is dropped, whatever the maximum.
    if (found == _ranks.end() || found->second > _maxRank)
        return false;
    return SimpleLogger::log(level, source, message);
}

} // namespace Vorlanex
