/*
 * Tests Image buffer handling. An allocation zero-fills or copies its source, and an unchanged
 * shape keeps its block. Zero or overflowing sizes are refused without touching the current image.
 * Rectangles can be extracted into another image. A shared BlockPool takes back blocks that images
 * release and lends them to later images of the same size. Log capture shows which allocation path
 * ran.
 */
#include "data/Image.h"

#include "runtime/BlockPool.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

using namespace Vorlanex;

TEST(ImageTest, AllocateZeroFillsANewBlock)
{
    TestSupport::LogCapture log;
    Image image;
    // Arguments are width, height, channels and bytes per channel, then an optional source:
    // 4*2*3*1 = 24 bytes.
    image.allocate(4, 2, 3, 1, nullptr);
    ASSERT_NE(image.data(), nullptr);
    EXPECT_EQ(image.byteSize(), 24u);
    EXPECT_EQ(image.dataType, Image::None);
    for (size_t i = 0; i < 24; ++i)
        EXPECT_EQ(image.data()[i], 0);
    // 24 bytes / 1048576 = 2.2888184e-05 MB, logged once by the fresh allocation.
    EXPECT_EQ(log.count("allocate with malloc: 2.2888184e-05 MB"), 1u);
    EXPECT_TRUE(log.contains("0-fill data buffer"));
}

TEST(ImageTest, SameSizesReuseTheBlock)
{
    Image image;
    image.allocate(4, 2, 3, 1, nullptr);
    const uint8_t* block = image.data();
    // Capture starts after the first allocation, so only the second call's log lines are seen.
    TestSupport::LogCapture log;
    std::vector<uint8_t> source(24);
    std::iota(source.begin(), source.end(), 1);
    image.allocate(4, 2, 3, 1, source.data());
    EXPECT_EQ(image.data(), block);
    EXPECT_EQ(std::memcmp(image.data(), source.data(), 24), 0);
    for (const auto& line : log.lines())
        EXPECT_EQ(line.message.rfind("allocate with malloc", 0), std::string::npos);
    EXPECT_EQ(log.count("Copy original data: 2.2888184e-05 MB"), 1u);
}

TEST(ImageTest, ZeroSizeIsRefusedAndTheImageKept)
{
    Image image;
    uint8_t pixels[2] = {7, 9};
    image.allocate(2, 1, 1, 1, pixels);
    TestSupport::LogCapture log;
    uint8_t other[5] = {};
    // A zero width is refused, and the earlier 2x1 image and its pixels survive.
    image.allocate(0, 5, 1, 1, other);
    EXPECT_TRUE(log.contains(":allocate :a parameter equal zero.", "error"));
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.data()[1], 9);
}

TEST(ImageTest, SizesWhoseByteCountOverflowsAreRefusedAndTheImageKept)
{
    Image image;
    uint8_t pixels[2] = {7, 9};
    image.allocate(2, 1, 1, 1, pixels);
    TestSupport::LogCapture log;
    // 2^31 x 2^31 pixels of 16 bytes is 2^66 bytes: the count wraps to 0.
    image.allocate(1u << 31, 1u << 31, 4, 4, nullptr);
    EXPECT_TRUE(log.contains("Could not allocate 2147483648x2147483648 pixels of 4x4 bytes: too large", "error"));
    EXPECT_EQ(image.width, 2u);
    // The earlier image survives: 2*1*1*1 = 2 bytes.
    EXPECT_EQ(image.byteSize(), 2u);
    EXPECT_EQ(image.data()[1], 9);

    Image empty;
    // A fresh image given the same sizes stays empty with no block.
    empty.allocate(1u << 31, 1u << 31, 4, 4, nullptr);
    EXPECT_EQ(empty.data(), nullptr);
    EXPECT_EQ(empty.width, 0u);
}

TEST(ImageTest, ByteSizeDoesNotWrapAt32Bits)
{
    Image image;
    image.width = 65536;
    image.height = 32768;
    image.channels = 4;
    image.bytesPerChannel = 4;
    // 65536*32768*4*4 = 2^16*2^15*2^2*2^2 = 2^35, past any 32-bit count.
    EXPECT_EQ(image.byteSize(), size_t{1} << 35);
}

TEST(ImageTest, ExtractCopiesTheRectangle)
{
    Image source;
    std::vector<float> values(16);
    std::iota(values.begin(), values.end(), 0.f);
    // A 4x4 single-channel float image holding 0..15 row by row.
    source.allocate(4, 4, 1, 4, values.data());
    source.dataType = Image::Float32;

    Image part;
    // Origin (1,1), size 2x2 takes rows 1-2 and columns 1-2: values 5, 6, 9, 10.
    source.extract({1, 1}, {2, 2}, part);
    EXPECT_EQ(part.width, 2u);
    EXPECT_EQ(part.height, 2u);
    EXPECT_EQ(part.dataType, Image::Float32);
    EXPECT_EQ(part.bytesPerChannel, 4u);
    EXPECT_TRUE(part.filled);
    const auto* out = reinterpret_cast<const float*>(part.data());
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{5.f, 6.f, 9.f, 10.f}));

    // Same shape again: overwritten in place.
    const uint8_t* block = part.data();
    // Origin (2,2) takes values 10, 11, 14, 15; out stays valid because the block is kept.
    source.extract({2, 2}, {2, 2}, part);
    EXPECT_EQ(part.data(), block);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{10.f, 11.f, 14.f, 15.f}));
}

// An image that draws on a pool gives its block back there when it goes or
// takes another size, and the next image of that size gets the block, filled
// as a new one would be; an image without a pool never touches it.
TEST(ImageTest, APooledImageLendsItsBlockToTheNextOne)
{
    // Pool limits of 16 MiB, 0 and one hour.
    auto pool = std::make_shared<BlockPool>(BlockPool::Limits{size_t{16} << 20, 0, std::chrono::hours(1)});
    const uint8_t* block = nullptr;
    {
        Image first;
        first.drawBlocksFrom(pool);
        first.allocate(512, 512, 1, 4, nullptr);
        block = first.data();
        // Filling the block with 7 lets the zero count below prove that a reused block is cleared.
        std::memset(first.data(), 7, first.byteSize());
    }
    // Destroying the image handed its block to the pool.
    EXPECT_EQ(pool->counts().heldBlocks, 1u);

    Image second;
    second.drawBlocksFrom(pool);
    second.allocate(512, 512, 1, 4, nullptr);
    EXPECT_EQ(second.data(), block);
    // All 512*512*4 = 1048576 bytes read zero, as in a new block.
    EXPECT_EQ(std::count(second.data(), second.data() + second.byteSize(), 0), 512 * 512 * 4);
    const std::vector<uint8_t> bytes(512 * 256, 9);
    second.allocate(512, 256, 1, 1, bytes.data()); // an eighth of the block: a new one
    EXPECT_NE(second.data(), block);
    EXPECT_EQ(std::memcmp(second.data(), bytes.data(), bytes.size()), 0);
    // Changing size returned the reused block, so the pool again holds one.
    EXPECT_EQ(pool->counts().heldBlocks, 1u) << "the first block went back";

    Image plain;
    plain.allocate(512, 512, 1, 4, nullptr);
    const BlockPool::Counts counts = pool->counts();
    // The plain image has no pool, so the counts still show only the two pooled allocations and
    // the one reuse.
    EXPECT_EQ(counts.created, 2u);
    EXPECT_EQ(counts.reused, 1u);
    EXPECT_EQ(counts.heldBlocks, 1u);
}

TEST(ImageDeathTest, CopyBetweenDifferentPixelSizesStops)
{
    // The threadsafe style runs the dying statement in a freshly started child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Image bytes;
    bytes.allocate(2, 2, 1, 1, nullptr);
    Image floats;
    floats.allocate(2, 2, 1, 4, nullptr);
    // A 1-byte pixel cannot be copied into a 4-byte pixel image; the failed assertion's text is
    // matched.
    EXPECT_DEATH(bytes.copyTo({0, 0}, floats, {0, 0}, {1, 1}), "pixelMemSize\\(\\) == dstImage.pixelMemSize\\(\\)");
}
