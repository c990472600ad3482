/*
 * Reads colormaps from text files of integers taken three at a time as red, green and blue, and
 * tells colormap files and their names from their paths.
 */
#include "engine/ColormapFile.h"

#include "runtime/Log.h"

#include <fstream>

namespace Vorlanex {

bool ColormapFile::read(const std::string& path, Colormap& out, size_t maxEntries)
{
    std::ifstream file(path);
    if (!file)
        return false;
    int rgb[3];
    int count = 0;
    int value = 0;
    // A final group of fewer than three values is dropped.
    while (out.size() <= maxEntries && file >> value) {
        rgb[count++] = value;
        if (count == 3) {
            out.emplace_back(static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]), static_cast<uint8_t>(rgb[2]));
            count = 0;
        }
    }
    // Ending before end of file without reaching the entry limit means a token failed to parse.
    if (!file.eof() && out.size() <= maxEntries)
        logMessage(LogLevel::warn, "ColormapManager", "Colormap {} holds a value that is not an integer", path);
    return true;
}

std::string ColormapFile::nameOf(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    // Both separators are accepted: "maps/jet.rgb" gives "jet.rgb", then "jet".
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool ColormapFile::isColormapPath(const std::string& path)
{
    static const std::string suffix{".rgb"};
    // Case-sensitive, and ".rgb" alone is refused because the path must be longer than the suffix.
    return path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace Vorlanex
