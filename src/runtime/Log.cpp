#include "runtime/Log.h"

#include <cstdio>

namespace Vorlanex {

ILogHandler* logHandler = nullptr;

std::string shownValue(const std::string& value)
{
    constexpr size_t kShownBytes = 64;
    if (value.size() <= kShownBytes)
        return value;
    size_t cut = kShownBytes;
    // Back to the first byte of the character the cut falls in.
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80)
        --cut;
    return fmt::format("{}... ({} bytes)", value.substr(0, cut), value.size());
}

void writeErrorLine(const std::string& source, const std::string& text)
{
    std::fprintf(stderr, "[%s] %s\n", source.c_str(), text.c_str());
    std::fflush(stderr);
}

} // namespace Vorlanex
