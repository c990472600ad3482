#pragma once

#include <string>

namespace Vorlanex {
class Image;
}

// A sprite picture: a binary grey map of 128 x 128 pixels, laid out as "P5",
// one comment line, "128 128", "255", exactly one blank, then 16384 bytes,
// top row first.
class SpriteFile {
public:
    static constexpr int kSide = 128;

    // pixels becomes a 128 x 128 one-channel 8-bit image. False, with why
    // saying what is wrong, for a file that cannot be opened, is laid out
    // otherwise or is short; pixels is then left as it was.
    static bool read(const std::string& path, Vorlanex::Image& pixels, std::string& why);
};
