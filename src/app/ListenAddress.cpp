/*
 * Splits an "IFACE:PORT" value with the shared path handler. It accepts only exactly two parts and
 * an all-digit port in 1 to 65535, and writes the outputs only on success.
 */
#include "app/ListenAddress.h"

#include "runtime/IPathHandler.h"

#include <cerrno>
#include <cstdlib>
#include <forward_list>
#include <iterator>

namespace Vorlanex {

bool parseListenAddress(const std::string& value, std::string& interface, uint64_t& port)
{
    // With no path handler nothing can be split, so every value is refused.
    if (pathHandler == nullptr)
        return false;
    std::forward_list<std::string> parts;
    pathHandler->split(value, ":", parts);
    if (std::distance(parts.begin(), parts.end()) != 2)
        return false;
    const std::string& portText = *std::next(parts.begin());
    if (portText.empty() || portText.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // Cleared so that an overflow reported by strtol is not confused with an earlier error.
    errno = 0;
    long number = std::strtol(portText.c_str(), nullptr, 10);
    if (errno != 0 || number < 1 || number > 65535)
        return false;
    interface = parts.front();
    port = static_cast<uint64_t>(number);
    return true;
}

} // namespace Vorlanex
