#include "runtime/SimpleLogger.h"

#include "runtime/Log.h"

#include <iostream>

namespace Vorlanex {

bool SimpleLogger::log(const std::string& level, const std::string& source, const std::string& message)
{
    if (level == LogLevel::debug || level == LogLevel::info) {
        std::cout << "[" << source << "] " << message << std::endl;
        return true;
    }
    if (level == LogLevel::warn || level == LogLevel::error || level == LogLevel::fatal) {
        std::cerr << "\033[1;31m[" << source << "] " << message << "\033[0m" << std::endl;
        return true;
    }
    return false;
}

} // namespace Vorlanex
