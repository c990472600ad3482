/*
 * Tests readGlobeImage, which loads a PNG or binary PPM into a buffer of 8-bit channels and
 * reports progress and refusals on standard output. Helpers write small PNG files with libpng into
 * a TempDir. readImage wraps each call so that the return value, the dimensions, the pixel bytes
 * and the captured stdout can be compared together. The cases cover every PNG colour type and
 * depth, broken PNG and PPM files, a side limit applied from the header alone, and the choice of
 * reader by extension. A last test reads the demo workspace's globe images and samples known
 * places by longitude and latitude.
 */
#include "globe/GlobeImageReader.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using Vorlanex::TestSupport::TempDir;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Every refusal ends with this line, after whatever message came first, so each expected output
// appends it.
const std::string kLoadError = "ERROR: An error occurred during texture loading.\n";

// Writes a width x height PNG whose rows are given as packed bytes.
void writePng(const std::string& path, int width, int height, int colorType, int bitDepth,
              const std::vector<std::vector<unsigned char>>& rows, const std::vector<png_color>& palette = {})
{
    // Each row goes to its own png_write_row call, so it must hold exactly width pixels packed at
    // bitDepth: a 2-pixel RGB row at depth 16 is 2 x 3 x 2 = 12 bytes, and a 2-pixel grey row at
    // depth 1 is one byte.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Only palette images get a palette; the other colour types pass the empty default.
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    for (const auto& row : rows)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// A PNG file that stops where its pixel data begins: what its header announces
// is all a reader may look at before it refuses the image.
void writePngHeader(const std::string& path, png_uint_32 width, png_uint_32 height)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Raises libpng's own width and height limits so that png_set_IHDR accepts the oversized sizes
    // the limit test announces.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The file ends after this short IDAT chunk, with no png_write_end, so the expected size
    // message can only come from a refusal made on the header.
    const png_byte start[4] = {0x78, 0x9c, 0, 0};
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), start, sizeof start);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// The outputs of one readImage call; the -1 defaults expose any dimension the reader left unset.
struct Read {
    bool ok = false;
    int width = -1;
    int height = -1;
    int channels = -1;
    std::vector<unsigned char> pixels;
    std::string output;
};

// stdout is captured around the call so the reader's messages become part of the result; maxSide
// stays 0 when a test sets no limit.
Read readImage(const std::string& path, int maxSide = 0)
{
    Read read;
    unsigned char* data = nullptr;
    CaptureStdout();
    read.ok = readGlobeImage(path, read.width, read.height, read.channels, data, maxSide);
    read.output = GetCapturedStdout();
    // Pixels are copied only when the reader hands back a buffer, which is then released with
    // free. The size_t cast keeps width x height x channels out of int arithmetic, e.g. 2 x 2 x 3
    // = 12 bytes.
    if (data != nullptr) {
        read.pixels.assign(data, data + size_t(read.width) * read.height * read.channels);
        std::free(data);
    }
    return read;
}

TEST(GlobeImageReader, ReadsEveryPngKindAsEightBitChannels)
{
    TempDir dir;
    struct Case {
        const char* name;
        int colorType;
        int bitDepth;
        std::vector<std::vector<unsigned char>> rows; // two rows of two pixels
        int channels;
        std::vector<unsigned char> pixels;
    };
    const std::vector<png_color> palette{{10, 20, 30}, {40, 50, 60}};
    // Every case is a 2 x 2 image read back row by row. Palette indices {0,1},{1,0} come back as
    // RGB (10,20,30),(40,50,60),(40,50,60),(10,20,30). In rgb16 the first pixel
    // 0x1234,0x5678,0x9abc becomes 0x12,0x56,0x9a. In grey1 0x80 gives pixels 1,0 and 0x40 gives
    // 0,1, scaled to 255 and 0.
    const Case cases[] = {
        {"rgb", PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}, 3,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}}, 4,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"grey", PNG_COLOR_TYPE_GRAY, 8, {{0, 255}, {128, 64}}, 1, {0, 255, 128, 64}},
        {"grey-alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{1, 2, 3, 4}, {5, 6, 7, 8}}, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
        // Big-endian 16-bit samples keep their high byte.
        {"rgb16", PNG_COLOR_TYPE_RGB, 16,
         {{0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xff, 0xff, 0, 0, 0x80, 0},
          {0, 1, 0, 2, 0, 3, 0x40, 0, 0x20, 0, 0x10, 0}},
         3, {0x12, 0x56, 0x9a, 0xff, 0, 0x80, 0, 0, 0, 0x40, 0x20, 0x10}},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8, {{0, 1}, {1, 0}}, 3,
         {10, 20, 30, 40, 50, 60, 40, 50, 60, 10, 20, 30}},
        // 1-bit grey: the two pixels of a row are the row byte's top two bits.
        {"grey1", PNG_COLOR_TYPE_GRAY, 1, {{0x80}, {0x40}}, 1, {255, 0, 0, 255}},
    };
    // Each case writes its own file; a good image must read back with no output at all.
    for (const Case& c : cases) {
        std::string path = dir.file(std::string(c.name) + ".png");
        writePng(path, 2, 2, c.colorType, c.bitDepth, c.rows, c.colorType == PNG_COLOR_TYPE_PALETTE ? palette
                                                                                                     : std::vector<png_color>{});
        Read read = readImage(path);
        // ASSERT stops at the first unreadable case and prints what the reader wrote.
        ASSERT_TRUE(read.ok) << c.name << ": " << read.output;
        EXPECT_EQ(read.width, 2) << c.name;
        EXPECT_EQ(read.height, 2) << c.name;
        EXPECT_EQ(read.channels, c.channels) << c.name;
        EXPECT_EQ(read.pixels, c.pixels) << c.name;
        EXPECT_EQ(read.output, "") << c.name;
    }
}

TEST(GlobeImageReader, RefusesBadPngFilesWithTheirMessages)
{
    TempDir dir;
    // These bytes sit under a .png name: the PNG reader is chosen by extension and then refuses
    // the content.
    std::string jpeg = dir.write("earth.png", std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01", 13));
    Read read = readImage(jpeg);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.output, "[read_png_file] File " + jpeg + " is not recognized as a PNG file\n" + kLoadError);

    // This path is never written, so opening it fails.
    std::string missing = dir.file("missing.png");
    read = readImage(missing);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.output, "[read_png_file] File " + missing + " could not be opened for reading\n" + kLoadError);

    // A real PNG cut short in its pixel data.
    std::string whole = dir.file("whole.png");
    // 64 rows of 192 bytes, each byte (r * 31 + b * 7) mod 256, written as a complete 64 x 64 RGB
    // PNG.
    std::vector<std::vector<unsigned char>> rows(64, std::vector<unsigned char>(64 * 3));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t b = 0; b < rows[r].size(); ++b)
            rows[r][b] = static_cast<unsigned char>(r * 31 + b * 7);
    writePng(whole, 64, 64, PNG_COLOR_TYPE_RGB, 8, rows);
    std::FILE* in = std::fopen(whole.c_str(), "rb");
    // Only the first 200 bytes are kept; fread's count shortens the string if the file has fewer.
    std::string bytes(200, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    std::fclose(in);
    std::string cut = dir.write("cut.png", bytes);
    testing::internal::CaptureStderr(); // libpng's own warning
    read = readImage(cut);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(read.ok);
    // A failed decode must hand back no buffer at all.
    EXPECT_TRUE(read.pixels.empty());
    EXPECT_EQ(read.output, "[read_png_file] Error during read_image\n" + kLoadError);
}

TEST(GlobeImageReader, ReadsABinaryPpmWithCommentsAndAMaxValueLine)
{
    TempDir dir;
    // Two comment lines sit between the magic and the size, and the max value 255 has its own
    // line; then 2 x 1 x 3 = 6 pixel bytes follow, matching "Read 6 bytes".
    std::string path = dir.write("globe.ppm", std::string("P6\n# made by hand\n# twice\n2 1\n255\n") +
                                                  std::string("\x01\x02\x03\xfa\xfb\xfc", 6));
    Read read = readImage(path);
    ASSERT_TRUE(read.ok) << read.output;
    EXPECT_EQ(read.width, 2);
    EXPECT_EQ(read.height, 1);
    EXPECT_EQ(read.channels, 3);
    EXPECT_EQ(read.pixels, (std::vector<unsigned char>{1, 2, 3, 0xfa, 0xfb, 0xfc}));
    EXPECT_EQ(read.output, "INFO: Loading " + path + " file.\nINFO: width=2 height=1.\nINFO: Read 6 bytes.\n");
}

TEST(GlobeImageReader, RefusesBadPpmFilesWithTheirMessages)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string content;
        std::string lines; // after the loading line, before the error line
    };
    // Traced: "wide" is refused at max value 65535, after the size line and before any read.
    // "short" has 5 of its 6 bytes and reads them, then ends with a bare ERROR line. "ascii" (P3)
    // and "empty" fail at the header. "comments only" ends before any size. Sizes that do not
    // parse show as 0. A zero side is refused.
    const Case cases[] = {
        {"wide", "P6\n2 1\n65535\n" + std::string(12, '\x7f'), "INFO: width=2 height=1.\n"},
        {"short", "P6\n2 1\n255\n" + std::string(5, '\x7f'), "INFO: width=2 height=1.\nINFO: Read 5 bytes.\nERROR:\n"},
        {"ascii", "P3\n2 1\n255\n1 2 3 4 5 6\n", "WARNING: Wrong PPM header.\n"},
        {"empty", "", "WARNING: Wrong PPM header.\n"},
        {"comments only", "P6\n# nothing else\n", ""},
        {"no size", "P6\nabc\n255\n", "INFO: width=0 height=0.\n"},
        {"zero size", "P6\n0 4\n255\n", "INFO: width=0 height=4.\n"},
    };
    // Every case fails, and none hands back a buffer.
    for (const Case& c : cases) {
        std::string path = dir.write(std::string(c.name) + ".ppm", c.content);
        Read read = readImage(path);
        EXPECT_FALSE(read.ok) << c.name;
        EXPECT_TRUE(read.pixels.empty()) << c.name;
        EXPECT_EQ(read.output, "INFO: Loading " + path + " file.\n" + c.lines + kLoadError) << c.name;
    }

    // A missing PPM gets the reader's own fopen warning before the common error line.
    std::string missing = dir.file("missing.ppm");
    Read read = readImage(missing);
    EXPECT_EQ(read.output, "INFO: Loading " + missing + " file.\nWARNING: File " + missing +
                               " not found, fopen failed.\n" + kLoadError);
}

// A few bytes may announce gigabytes of pixels: the limit is applied to the
// header, before any pixel is allocated or decoded.
TEST(GlobeImageReader, ImagesLargerThanTheLimitAreRefusedFromTheirHeader)
{
    TempDir dir;
    const std::string huge = dir.file("huge.png");
    // 1,000,000 pixels on a side; the file holds only the header and a few bytes.
    writePngHeader(huge, 1000000, 1000000);
    const std::string wide = dir.file("wide.png");
    // Only the width exceeds 16384, and that side alone refuses the image.
    writePngHeader(wide, 20000, 10);
    // Just 64 pixel bytes follow the header: the size alone refuses it, so no "Read" line appears.
    const std::string ppm = dir.write("huge.ppm", "P6\n1000000 1000000\n255\n" + std::string(64, '\0'));
    struct Case {
        std::string path;
        std::string before; // what the reader writes before its verdict
        const char* size;
    };
    const Case cases[] = {
        {huge, "", "1000000x1000000"},
        {wide, "", "20000x10"},
        {ppm, "INFO: Loading " + ppm + " file.\nINFO: width=1000000 height=1000000.\n", "1000000x1000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The limit is 16384 on a side. The PNG reader writes nothing before its verdict, while
        // the PPM reader first writes its loading and size lines.
        Read read = readImage(c.path, 16384);
        EXPECT_FALSE(read.ok);
        EXPECT_TRUE(read.pixels.empty());
        EXPECT_EQ(read.output, c.before + "ERROR: The globe image " + c.path + " is " + c.size +
                                   " pixels: at most 16384 on a side fit this GPU.\n" + kLoadError);
    }

    // At the limit an image is read.
    const std::string square = dir.file("square.png");
    writePng(square, 2, 2, PNG_COLOR_TYPE_GRAY, 8, {{1, 2}, {3, 4}});
    // Limit 2 with a 2 x 2 image: a side equal to the limit is read.
    Read read = readImage(square, 2);
    EXPECT_TRUE(read.ok) << read.output;
    EXPECT_EQ(read.pixels, (std::vector<unsigned char>{1, 2, 3, 4}));
}

TEST(GlobeImageReader, ChoosesTheReaderByTheExactExtension)
{
    TempDir dir;
    std::vector<std::vector<unsigned char>> rows{{1, 2, 3}};
    // The extension match is case-sensitive, so a valid PNG named .PNG is refused.
    std::string upper = dir.file("earth.PNG");
    writePng(upper, 1, 1, PNG_COLOR_TYPE_RGB, 8, rows);
    Read read = readImage(upper);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.output, "ERROR: The globe image " + upper + " has the extension \"PNG\": png or ppm expected.\n" +
                               kLoadError);

    // earth.jpg is never created: the extension is judged before any attempt to open the file.
    read = readImage(dir.file("earth.jpg"));
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.output, "ERROR: The globe image " + dir.file("earth.jpg") +
                               " has the extension \"jpg\": png or ppm expected.\n" + kLoadError);

    // No extension, even with a dot in a directory's name: refused, and said so.
    for (const std::string path : {"/no/dot/here", "/a.dir/earth"}) {
        // A dot in a directory name does not count; only the last path component can carry the
        // extension.
        read = readImage(path);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.output, "ERROR: The globe image " + path + " has no extension: png or ppm expected.\n" +
                                   kLoadError);
    }
}

} // namespace

namespace {

// The demo workspace's globe images: readable, and laid out as the globe
// shader samples them (north at the top, longitude -180 at the left).
TEST(GlobeImageReader, ReadsTheDemoGlobeImagesNorthUp)
{
    struct Case {
        const char* name;
        int width;
        int height;
        bool earth;
    };
    // Each image is twice as wide as it is high, so one pixel spans 360 / width degrees either
    // way, e.g. half a degree at 720 x 360.
    const Case cases[] = {{"earth_highres.png", 2048, 1024, true},
                          {"earth_lowres.png", 720, 360, true},
                          {"black.png", 360, 180, false}};
    for (const Case& c : cases) {
        Read read = readImage(std::string(VORLANEX_DEMO_WORKSPACE) + "/images/" + c.name);
        ASSERT_TRUE(read.ok) << c.name << ": " << read.output;
        EXPECT_EQ(read.width, c.width);
        EXPECT_EQ(read.height, c.height);
        EXPECT_EQ(read.channels, 3);
        // Maps longitude left to right from -180 and latitude downward from 90, truncating. For
        // earth_lowres, lon -150 lat 0 gives x = 30 / 360 x 720 = 60 and y = 90 / 180 x 360 = 180.
        auto pixel = [&](float lon, float lat) {
            size_t x = static_cast<size_t>((lon + 180.f) / 360.f * c.width);
            size_t y = static_cast<size_t>((90.f - lat) / 180.f * c.height);
            const unsigned char* p = &read.pixels[(y * c.width + x) * 3];
            return std::vector<int>{p[0], p[1], p[2]};
        };
        if (!c.earth) {
            EXPECT_EQ(pixel(0, 0), (std::vector<int>{0, 0, 0}));
            continue;
        }
        // The Pacific must be bluer than red and the Sahara redder than blue. The ice at -85 lies
        // at y = 175 / 180 x 360 = 350, near the bottom, and must be bright.
        std::vector<int> pacific = pixel(-150, 0);
        std::vector<int> sahara = pixel(10, 23);
        std::vector<int> ice = pixel(0, -85);
        EXPECT_GT(pacific[2], pacific[0]) << c.name;
        EXPECT_GT(sahara[0], sahara[2]) << c.name;
        EXPECT_GT(ice[0] + ice[1] + ice[2], 600) << c.name << ": Antarctica at the bottom";
    }
}

} // namespace
