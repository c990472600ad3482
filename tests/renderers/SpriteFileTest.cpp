#include "data/Image.h"
#include "renderers/SpriteFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

using Vorlanex::TestSupport::TempDir;

namespace {

const std::string kHeader = "P5\n# a sprite\n128 128\n255\n";

// 128 x 128 pixels whose first bytes are the blanks a lenient header read
// would swallow: the picture must keep them as pixels.
std::string pixels()
{
    std::string bytes(128 * 128, '\x80');
    bytes[0] = '\n';
    bytes[1] = ' ';
    bytes[2] = '\t';
    return bytes;
}

// The sum of a picture's grey levels.
long ink(const Vorlanex::Image& image)
{
    return std::accumulate(image.data(), image.data() + image.byteSize(), 0L);
}

} // namespace

TEST(SpriteFile, ReadsExactlyOneBlankAfterTheHeader)
{
    TempDir dir;
    Vorlanex::Image image;
    std::string why;
    ASSERT_TRUE(SpriteFile::read(dir.write("0.pgm", kHeader + pixels()), image, why)) << why;
    EXPECT_EQ(image.width, 128u);
    EXPECT_EQ(image.height, 128u);
    EXPECT_EQ(image.channels, 1u);
    EXPECT_EQ(image.data()[0], '\n');
    EXPECT_EQ(image.data()[1], ' ');
    EXPECT_EQ(image.data()[2], '\t');
    EXPECT_EQ(image.data()[128 * 128 - 1], 0x80);
}

TEST(SpriteFile, RefusesWhatIsNotA128By128GreyMap)
{
    struct Case {
        const char* what;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"ASCII grey map", "P2\n# a sprite\n128 128\n255\n" + pixels()},
        {"colour map", "P6\n# a sprite\n128 128\n255\n" + pixels() + pixels() + pixels()},
        {"no comment line", "P5\n128 128\n255\n" + pixels()},
        {"smaller", "P5\n# a sprite\n64 64\n255\n" + std::string(64 * 64, '\x10')},
        {"16-bit", "P5\n# a sprite\n128 128\n65535\n" + pixels() + pixels()},
        {"no maximum", "P5\n# a sprite\n128 128\n"},
        {"short", kHeader + pixels().substr(1)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        Vorlanex::Image image;
        std::string why;
        EXPECT_FALSE(SpriteFile::read(dir.write("bad.pgm", c.content), image, why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_EQ(image.data(), nullptr) << c.what;
    }
    Vorlanex::Image image;
    std::string why;
    EXPECT_FALSE(SpriteFile::read(dir.file("missing.pgm"), image, why));
    EXPECT_EQ(why, "not found");
}

// The pictures the build draws: readable, and wind barbs a meteorologist reads.
TEST(SpriteFile, TheWorkspaceBarbsFollowTheMeteorologicalConvention)
{
    const std::string barbs = std::string(VORLANEX_DEMO_WORKSPACE) + "/images/windBarbs/pgm/";
    std::vector<Vorlanex::Image> sprites(21);
    for (int k = 0; k < 21; ++k) {
        std::string why;
        ASSERT_TRUE(SpriteFile::read(barbs + std::to_string(5 * k) + ".pgm", sprites[k], why)) << k << ": " << why;
    }
    Vorlanex::Image arrow;
    std::string why;
    ASSERT_TRUE(SpriteFile::read(std::string(VORLANEX_DEMO_WORKSPACE) + "/images/arrows/pgm/0.pgm", arrow, why));

    auto at = [](const Vorlanex::Image& image, int x, int y) { return image.data()[y * 128 + x]; };
    // Calm: a circle, empty in the middle, no staff.
    EXPECT_EQ(at(sprites[0], 64, 64), 0);
    EXPECT_GT(at(sprites[0], 64, 64 - 20), 128);
    // Every other speed has its staff down the middle, from the downwind top.
    for (int k = 1; k < 21; ++k)
        EXPECT_GT(at(sprites[k], 64, 30), 128) << 5 * k;
    // A half barb, a full barb, a pennant: ever more ink for one mark; up to
    // 45, every 5 more adds ink.
    EXPECT_LT(ink(sprites[1]), ink(sprites[2]));
    EXPECT_LT(ink(sprites[2]), ink(sprites[10]));
    for (int k = 1; k < 9; ++k)
        EXPECT_LT(ink(sprites[k]), ink(sprites[k + 1])) << 5 * k;
    // The marks stand on the left of the staff, at its upwind (bottom) end.
    EXPECT_GT(at(sprites[2], 40, 118), 64);
    EXPECT_EQ(at(sprites[2], 90, 118), 0);
    EXPECT_EQ(at(sprites[2], 40, 20), 0);
    // An arrow's tip is its top: narrow there, wide just below.
    EXPECT_GT(at(arrow, 64, 8), 128);
    EXPECT_EQ(at(arrow, 50, 8), 0);
    EXPECT_GT(at(arrow, 44, 44), 128);
}
