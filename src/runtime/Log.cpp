#include "runtime/Log.h"

#include <cstdio>

namespace Vorlanex {

ILogHandler* logHandler = nullptr;

void writeErrorLine(const std::string& source, const std::string& text)
{
    std::fprintf(stderr, "[%s] %s\n", source.c_str(), text.c_str());
    std::fflush(stderr);
}

} // namespace Vorlanex
