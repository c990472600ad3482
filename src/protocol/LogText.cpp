/*
 * Escapes peer bytes one at a time for logging.
 */
#include "protocol/LogText.h"

#include <fmt/format.h>

namespace Vorlanex {

std::string logText(const uint8_t* data, uint64_t size, uint64_t maxShown)
{
    std::string text;
    if (data == nullptr)
        return text;
    uint64_t shown = 0;
    for (; shown < size && data[shown] != 0; ++shown) {
        // The check comes before the byte is written, so exactly maxShown bytes show, and "..."
        // only when another non-zero byte follows within size.
        if (shown == maxShown) {
            text += "...";
            break;
        }
        uint8_t byte = data[shown];
        // Escaping the backslash keeps a literal "\x" in the output unambiguous.
        if (byte >= 0x20 && byte < 0x7f && byte != '\\')
            text += static_cast<char>(byte);
        else
            text += fmt::format("\\x{:02x}", byte);
    }
    return text;
}

} // namespace Vorlanex
