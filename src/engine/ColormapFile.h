#pragma once

#include "data/Colormap.h"

#include <cstddef>
#include <limits>
#include <string>

namespace Vorlanex {

// A ".rgb" colour table: decimal integer triples separated by white space,
// each integer kept as its low 8 bits.
class ColormapFile {
public:
    // False when the file cannot be opened. Reading stops at the first token
    // that is not an integer, the colours before it are kept, or once out
    // holds more than maxEntries colours.
    static bool read(const std::string& path, Colormap& out,
                     size_t maxEntries = std::numeric_limits<size_t>::max());
    // The file name without its directory and without the part from its last '.'.
    static std::string nameOf(const std::string& path);
    // Whether a path names a colour table: it ends in ".rgb" and is longer than that.
    static bool isColormapPath(const std::string& path);
};

} // namespace Vorlanex
