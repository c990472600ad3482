/*
 * Builds a name-to-table map of colour tables. loadDirectory lists a directory through the path
 * handler and reads each non-directory path that passes the ".rgb" test. It registers each table
 * under its file name, and getColormap copies a registered table out.
 */
#include "engine/ColormapManager.h"

#include "engine/ColormapFile.h"
#include "runtime/IPathHandler.h"
#include "runtime/Log.h"

#include <forward_list>

namespace Vorlanex {

bool ColormapManager::loadDirectory(const std::string& directory, size_t maxEntries)
{
    std::forward_list<std::string> entries;
    if (pathHandler == nullptr || !pathHandler->listDirectory(directory, entries))
        return false;
    for (const auto& path : entries) {
        // The name test runs first, so isDirectory is asked only of paths that end in ".rgb".
        if (!ColormapFile::isColormapPath(path) || pathHandler->isDirectory(path))
            continue;
        logMessage(LogLevel::debug, "Engine", "Load colormap: {}", path);
        Colormap colormap;
        if (!ColormapFile::read(path, colormap, maxEntries)) {
            logMessage(LogLevel::error, "ColormapManager", "Could not read colormap from {}", path);
            return false;
        }
        // read stops once out holds more than maxEntries colours, so a table that is too long is
        // left out here rather than cut short.
        if (colormap.size() > maxEntries) {
            logMessage(LogLevel::error, "ColormapManager",
                       "Colormap {} holds more than {} colours, the most this GPU draws: it is not used", path,
                       maxEntries);
            continue;
        }
        // The result is ignored: when the name is already taken, the table registered first stays.
        addColormap(ColormapFile::nameOf(path), colormap);
    }
    return true;
}

bool ColormapManager::addColormap(const std::string& name, const Colormap& colormap)
{
    return _colormaps.emplace(name, colormap).second;
}

bool ColormapManager::getColormap(const std::string& name, Colormap& out) const
{
    auto found = _colormaps.find(name);
    if (found == _colormaps.end())
        return false;
    out = found->second;
    return true;
}

} // namespace Vorlanex
