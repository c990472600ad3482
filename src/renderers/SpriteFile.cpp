/*
 * Reads a 128 x 128 binary grey map in one strict layout. The whole file is read into memory under
 * a size cap. Then the magic, one comment line, width, height and maximum are parsed in order, the
 * numbers through number. The 16384 bytes after the single blank become the image.
 */
#include "renderers/SpriteFile.h"

#include "data/Image.h"

#include <cctype>
#include <cstdint>
#include <fstream>
#include <vector>

namespace {

constexpr size_t kPixels = size_t{SpriteFile::kSide} * SpriteFile::kSide;
// The header is a few tens of bytes: anything much larger is not a sprite.
constexpr size_t kLargest = kPixels + 4096;

bool isBlank(uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A decimal number of at most 5 digits at position, then the blanks after it
// (exactly one when single is set).
bool number(const std::vector<uint8_t>& bytes, size_t& position, int& value, bool single)
{
    size_t start = position;
    value = 0;
    // A sixth digit stops the loop and then fails the blank test, as do digits running to the end.
    // Example: "128" followed by blanks gives 128 with position after the blanks.
    while (position < bytes.size() && std::isdigit(bytes[position]) != 0 && position - start < 5)
        value = value * 10 + (bytes[position++] - '0');
    if (position == start || position >= bytes.size() || !isBlank(bytes[position]))
        return false;
    ++position;
    // The maximum takes exactly one blank, since the first pixel byte may itself have a blank's
    // value.
    if (!single) {
        while (position < bytes.size() && isBlank(bytes[position]))
            ++position;
    }
    return true;
}

} // namespace

bool SpriteFile::read(const std::string& path, Vorlanex::Image& pixels, std::string& why)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        why = "not found";
        return false;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(kPixels + 64);
    char chunk[4096];
    // The last partial chunk fails read but still has gcount bytes to keep.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + file.gcount());
        // Checked per chunk, so an oversized file stops being read early.
        if (bytes.size() > kLargest) {
            why = "too large for a 128 x 128 sprite";
            return false;
        }
    }

    size_t position = 0;
    if (bytes.size() < 3 || bytes[0] != 'P' || bytes[1] != '5' || !isBlank(bytes[2])) {
        why = "not a binary grey map (P5)";
        return false;
    }
    position = 3;
    while (position < bytes.size() && isBlank(bytes[position]))
        ++position;
    if (position >= bytes.size() || bytes[position] != '#') {
        why = "no comment line after P5";
        return false;
    }
    while (position < bytes.size() && bytes[position] != '\n')
        ++position;
    // Without a newline, position goes past the end and the first number then fails.
    ++position;

    int width = 0;
    int height = 0;
    int maximum = 0;
    if (!number(bytes, position, width, false) || !number(bytes, position, height, false) ||
        !number(bytes, position, maximum, true)) {
        why = "no width, height and maximum value";
        return false;
    }
    if (width != kSide || height != kSide || maximum != 255) {
        why = "not 128 x 128 with maximum value 255";
        return false;
    }
    // Bytes beyond the 16384 pixels are ignored.
    if (bytes.size() - position < kPixels) {
        why = "short: fewer than 16384 pixel bytes";
        return false;
    }
    pixels.allocate(kSide, kSide, 1, 1, bytes.data() + position);
    pixels.dataType = Vorlanex::Image::UInt8;
    pixels.filled = true;
    return true;
}
