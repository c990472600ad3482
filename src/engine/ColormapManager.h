#pragma once

#include "data/Colormap.h"

#include <cstddef>
#include <limits>
#include <map>
#include <string>

namespace Vorlanex {

// The colour tables by name, filled once at start-up and only read afterwards.
class ColormapManager {
public:
    ColormapManager() = default;
    virtual ~ColormapManager() = default;

    // Reads every ".rgb" file of the directory. Stops with false at a file that
    // cannot be read; what was registered before stays. A table of more than
    // maxEntries colours (the GPU's texture limit) is left out with an error
    // line, and drawing falls back as for a name without a table.
    bool loadDirectory(const std::string& directory, size_t maxEntries = std::numeric_limits<size_t>::max());

    // Registers a colour table unless the name is taken; false when it was.
    bool addColormap(const std::string& name, const Colormap& colormap);

    // Copies the colour table of that name into out; out is untouched when none.
    bool getColormap(const std::string& name, Colormap& out) const;

    const std::map<std::string, Colormap>& colormaps() const { return _colormaps; }

private:
    std::map<std::string, Colormap> _colormaps;
};

} // namespace Vorlanex
