/*
 * Loads the globe's surface image from PNG through libpng or from binary PPM into a malloc'd 8-bit
 * buffer. readGlobeImage picks the reader by extension. Each reader opens the file, decodes into a
 * Decoded and closes the file. deliver then copies the result into the caller's outputs only on
 * success. The PNG path keeps every libpng call that can long-jump inside decodePng. readPngFile
 * creates and destroys the libpng structures around it.
 */
#include "globe/GlobeImageReader.h"

#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Result of a decoder; data is malloc'd and passes to the caller through deliver.
struct Decoded {
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* data = nullptr;
};

// Whether a header's sizes are within the limit; says so when not.
bool fits(const char* path, unsigned width, unsigned height, int maxSide)
{
    // A maxSide of zero or less means no limit.
    if (maxSide <= 0 || (width <= static_cast<unsigned>(maxSide) && height <= static_cast<unsigned>(maxSide)))
        return true;
    std::printf("ERROR: The globe image %s is %ux%u pixels: at most %d on a side fit this GPU.\n", path, width, height,
                maxSide);
    return false;
}

// The part that libpng may leave by long jump: only plain locals live here, and
// those changed after a jump point are volatile.
bool decodePng(const char* path, std::FILE* file, png_structp png, png_infop info, int maxSide, Decoded& out)
{
    // Set after the second jump point, so they must be volatile to keep their values if libpng
    // jumps back; starting null makes the handler's frees harmless.
    unsigned char* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;

    // First jump point: a failure while reading the header returns before anything is allocated.
    if (setjmp(png_jmpbuf(png))) {
        std::printf("[read_png_file] Error during init_io\n");
        return false;
    }
    png_init_io(png, file);
    // readPngFile has already consumed the 8 signature bytes.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // A small file may announce a huge image: judged before anything is decoded.
    if (!fits(path, width, height, maxSide))
        return false;
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    // One 8-bit sample per channel whatever the file holds.
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    // Lets png_read_image assemble interlaced passes into whole rows.
    png_set_interlace_handling(png);
    // Applies the transforms, so channels and rowBytes below describe the decoded rows and not the
    // file's.
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);

    // Replaces the first jump point; from here a libpng error frees whatever was allocated.
    if (setjmp(png_jmpbuf(png))) {
        std::printf("[read_png_file] Error during read_image\n");
        std::free(rows);
        std::free(pixels);
        return false;
    }
    // The buffer is sized for tightly packed rows of one byte per channel, such as 300 bytes for
    // 100 RGB pixels; any other layout is refused.
    if (rowBytes != size_t{width} * static_cast<size_t>(channels)) {
        std::printf("[read_png_file] Unsupported pixel layout: %zu bytes per row of %u pixels\n", rowBytes,
                    static_cast<unsigned>(width));
        return false;
    }
    pixels = static_cast<unsigned char*>(std::malloc(size_t{height} * rowBytes));
    rows = static_cast<png_bytep*>(std::malloc(size_t{height} * sizeof(png_bytep)));
    if (pixels == nullptr || rows == nullptr) {
        std::printf("[read_png_file] Could not allocate %zu bytes\n", size_t{height} * rowBytes);
        std::free(rows);
        std::free(pixels);
        return false;
    }
    // Each row pointer addresses its slice of the one contiguous pixel buffer.
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels + size_t{y} * rowBytes;
    png_read_image(png, rows);
    // The row table is no longer needed; the pixels pass to out.
    std::free(rows);

    // libpng caps both sizes at a million pixels, well inside an int.
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.channels = channels;
    out.data = pixels;
    return true;
}

// The PPM header's next line that is not a comment, or false at the end of the file.
bool nextHeaderLine(std::FILE* file, char (&line)[256])
{
    // Lines starting with '#' are skipped whole.
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (line[0] != '#')
            return true;
    }
    return false;
}

bool readPpmPixels(const char* path, std::FILE* file, int maxSide, Decoded& out)
{
    char line[256];
    // The magic must be "P6" followed by a newline, so a header with the sizes on the same line is
    // refused.
    if (std::fgets(line, sizeof line, file) == nullptr || std::strncmp(line, "P6\n", 3) != 0) {
        std::printf("WARNING: Wrong PPM header.\n");
        return false;
    }
    if (!nextHeaderLine(file, line))
        return false;
    unsigned width = 0;
    unsigned height = 0;
    // Width and height must share one line.
    int scanned = std::sscanf(line, "%u %u", &width, &height);
    std::printf("INFO: width=%d height=%d.\n", static_cast<int>(width), static_cast<int>(height));
    // The sizes must also fit the int outputs and make a non-empty image.
    if (scanned < 2 || width == 0 || height == 0 || width > INT_MAX || height > INT_MAX ||
        !fits(path, width, height, maxSide))
        return false;
    unsigned maxValue = 0;
    // Only a maximum of exactly 255 is accepted, which keeps one byte per sample.
    if (std::fscanf(file, "%u", &maxValue) != 1 || maxValue != 255)
        return false;
    std::fgetc(file); // the one whitespace byte before the pixels

    // Three bytes a pixel, computed in size_t: 2048 x 1024 needs 6291456 bytes.
    const size_t needed = size_t{width} * height * 3;
    auto* pixels = static_cast<unsigned char*>(std::malloc(needed));
    if (pixels == nullptr) {
        std::printf("ERROR: Could not allocate %zu bytes.\n", needed);
        return false;
    }
    const size_t read = std::fread(pixels, 1, needed, file);
    std::printf("INFO: Read %d bytes.\n", static_cast<int>(read));
    // A short file frees the buffer and fails.
    if (read < needed) {
        std::printf("ERROR:\n");
        std::free(pixels);
        return false;
    }
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.channels = 3;
    out.data = pixels;
    return true;
}

// On failure only data is reset to null; width, height and channels keep what the caller had.
bool deliver(bool ok, const Decoded& decoded, int& width, int& height, int& channels, unsigned char*& data)
{
    data = ok ? decoded.data : nullptr;
    if (ok) {
        width = decoded.width;
        height = decoded.height;
        channels = decoded.channels;
    }
    return ok;
}

} // namespace

bool readPngFile(const char* path, int& width, int& height, int& channels, unsigned char*& data, int maxSide)
{
    // Reset first, so every early return leaves data null.
    data = nullptr;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::printf("[read_png_file] File %s could not be opened for reading\n", path);
        return false;
    }
    unsigned char signature[8];
    // The signature is checked before libpng is set up; a file shorter than 8 bytes fails here
    // too.
    if (std::fread(signature, 1, sizeof signature, file) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        std::printf("[read_png_file] File %s is not recognized as a PNG file\n", path);
        std::fclose(file);
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        std::printf("[read_png_file] png_create_read_struct failed\n");
        std::fclose(file);
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        std::printf("[read_png_file] png_create_info_struct failed\n");
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::fclose(file);
        return false;
    }
    Decoded decoded;
    // The libpng structures and the file are released whatever the outcome; the pixels survive
    // because they were allocated with malloc.
    bool ok = decodePng(path, file, png, info, maxSide, decoded);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return deliver(ok, decoded, width, height, channels, data);
}

bool readPpmFile(const char* path, int& width, int& height, int& channels, unsigned char*& data, int maxSide)
{
    data = nullptr;
    std::printf("INFO: Loading %s file.\n", path);
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::printf("WARNING: File %s not found, fopen failed.\n", path);
        return false;
    }
    Decoded decoded;
    bool ok = readPpmPixels(path, file, maxSide, decoded);
    std::fclose(file);
    return deliver(ok, decoded, width, height, channels, data);
}

bool readGlobeImage(const std::string& path, int& width, int& height, int& channels, unsigned char*& data,
                    int maxSide)
{
    data = nullptr;
    // The extension is the file name's: a dot in a directory name is none.
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const bool named = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string extension = named ? path.substr(dot + 1) : std::string();
    bool ok = false;
    if (extension == "png")
        ok = readPngFile(path.c_str(), width, height, channels, data, maxSide);
    else if (extension == "ppm")
        ok = readPpmFile(path.c_str(), width, height, channels, data, maxSide);
    else
        std::printf("ERROR: The globe image %s has %s%s%s: png or ppm expected.\n", path.c_str(),
                    named ? "the extension \"" : "no extension", extension.c_str(), named ? "\"" : "");
    if (!ok)
        std::printf("ERROR: An error occurred during texture loading.\n");
    return ok;
}
