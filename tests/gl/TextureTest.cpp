/*
 * Checks the texture wrapper against a live GL context. It covers the internal format and unpack
 * alignment chosen for each component type and channel count, and byte accounting in the shared
 * MemoryManager. It also covers refusals of bad channel counts, unsupported types and uncreated
 * textures, pixel round trips through upload and readBack, allocation from an Image, and the
 * sampling settings. make creates and registers a texture. level reads mip level 0 of whichever
 * texture is bound to the target, so it is used between bind and unbind.
 */
#include "GLFixture.h"

#include "data/Image.h"
#include "gl/MemoryManager.h"
#include "gl/Texture.h"
#include "support/LogCapture.h"

#include <cstring>
#include <numeric>

using namespace Vorlanex;
using OGL::ComponentType;

namespace {

class TextureTest : public GLTestSupport::GLFixture {
protected:
    // The one-dimensional test shows that make(0) gives a texture with dimensions 1.
    OGL::Texture* make(int dimensions)
    {
        OGL::Texture* texture = context->createTexture(dimensions);
        owned.emplace_back(texture);
        texture->create();
        return texture;
    }

    // Reads the global GL unpack alignment, which allocations may change and which outlives each
    // call.
    static GLint unpackAlignment()
    {
        GLint value = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
        return value;
    }

    static GLint level(GLenum target, GLenum name)
    {
        GLint value = 0;
        glGetTexLevelParameteriv(target, 0, name, &value);
        return value;
    }
};

// Counts upward from 1, for example sequence(3) is {1, 2, 3}. The sizes used here stay under 256,
// so no value wraps.
std::vector<uint8_t> sequence(size_t count)
{
    std::vector<uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), uint8_t{1});
    return bytes;
}

} // namespace

TEST_F(TextureTest, FormatAndUnpackAlignmentFollowTypeAndChannels)
{
    struct Case {
        ComponentType type;
        int channels;
        GLint alignment; // 8: left as it was
        GLint bits;
        GLenum sampleType;
    };
    // For bytes, the alignment follows the pixel size: 1, 2 and 4 channels give 1, 2 and 4. Three
    // channels give 1, since a 3-pixel row of 9 bytes is only packed at alignment 1. Floats leave
    // the alignment at 8.
    const Case cases[] = {
        {ComponentType::UnsignedByte, 1, 1, 8, GL_UNSIGNED_NORMALIZED},
        {ComponentType::UnsignedByte, 2, 2, 8, GL_UNSIGNED_NORMALIZED},
        {ComponentType::UnsignedByte, 3, 1, 8, GL_UNSIGNED_NORMALIZED},
        {ComponentType::UnsignedByte, 4, 4, 8, GL_UNSIGNED_NORMALIZED},
        {ComponentType::Float, 1, 8, 32, GL_FLOAT},
        {ComponentType::Float, 2, 8, 32, GL_FLOAT},
        {ComponentType::Float, 3, 8, 32, GL_FLOAT},
        {ComponentType::Float, 4, 8, 32, GL_FLOAT},
    };
    const GLenum sizes[] = {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE, GL_TEXTURE_ALPHA_SIZE};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(c.type) << ", channels " << c.channels);
        // The value is reset on each pass so that a case which leaves the alignment alone reads
        // back 8.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        OGL::Texture* texture = make(2);
        texture->allocate2D(3, 2, c.channels, c.type, nullptr);
        EXPECT_EQ(unpackAlignment(), c.alignment);
        texture->bind();
        EXPECT_EQ(level(GL_TEXTURE_2D, GL_TEXTURE_RED_TYPE), static_cast<GLint>(c.sampleType));
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_EQ(level(GL_TEXTURE_2D, sizes[channel]), channel < c.channels ? c.bits : 0);
        texture->unbind();
        // Unless changed, a texture reports Repeat wrapping and Linear filtering.
        EXPECT_EQ(texture->wrap, OGL::WrapMode::Repeat);
        EXPECT_EQ(texture->filter, OGL::FilterMode::Linear);
    }
}

TEST_F(TextureTest, BytesAreAccountedPerAllocation)
{
    MemoryManager& memory = MemoryManager::instance();
    const uint64_t before = memory.textureBytes;
    TestSupport::LogCapture log;
    OGL::Texture* texture = make(0);
    texture->allocate1D(256, 4, ComponentType::UnsignedByte, nullptr);
    // 256 texels times 4 one-byte channels is 1024 bytes, and 1024 / 1048576 is the logged
    // 0.0009765625 MB.
    EXPECT_EQ(memory.textureBytes, before + 1024);
    EXPECT_TRUE(log.contains("texture allocation : 0.0009765625 MB", "info"));

    OGL::Texture* image = make(2);
    image->allocate2D(64, 32, 2, ComponentType::Float, nullptr);
    // 64 x 32 texels x 2 channels x 4 bytes is 16384 bytes.
    EXPECT_EQ(memory.textureBytes, before + 1024 + 16384);
    image->allocate2D(16, 16, 1, ComponentType::Float, nullptr);
    // Reallocating replaces the old count instead of adding to it: 16 x 16 x 1 x 4 = 1024 takes
    // the place of 16384.
    EXPECT_EQ(memory.textureBytes, before + 1024 + 1024);
    // 16384 / 1048576 gives the 0.015625 MB logged for the first 2-D allocation.
    EXPECT_TRUE(log.contains("texture allocation : 0.015625 MB"));

    texture->destroy();
    image->destroy();
    // The second destroy must not subtract again. After both textures the count is back at its
    // start, and width and channels are zeroed.
    image->destroy();
    EXPECT_EQ(memory.textureBytes, before);
    EXPECT_EQ(image->width, 0);
    EXPECT_EQ(image->channels, 0);
}

TEST_F(TextureTest, RefusedAllocationsChangeNothing)
{
    const uint64_t before = MemoryManager::instance().textureBytes;
    TestSupport::LogCapture log;
    OGL::Texture* texture = make(2);
    texture->allocate2D(4, 4, 5, ComponentType::UnsignedByte, nullptr);
    EXPECT_TRUE(log.contains("Invalid number of channels: 5", "error"));
    texture->allocate2D(4, 4, 1, ComponentType::UnsignedShort, nullptr);
    EXPECT_TRUE(log.contains("Unsupported texture component type: 2", "error"));
    OGL::Texture* uncreated = context->createTexture(2);
    owned.emplace_back(uncreated);
    uncreated->allocate2D(4, 4, 1, ComponentType::UnsignedByte, nullptr);
    EXPECT_TRUE(log.contains("Texture object is not created. Please call create function before allocate.", "error"));
    EXPECT_EQ(texture->width, 0);
    EXPECT_EQ(uncreated->handle, 0u);
    // None of the three refused calls may change the accounting or the texture's size.
    EXPECT_EQ(MemoryManager::instance().textureBytes, before);

    Image image;
    // Reading back a texture that was never allocated leaves the image without data.
    texture->readBack(image);
    EXPECT_EQ(image.data(), nullptr);
}

TEST_F(TextureTest, PixelsComeBackAsUploaded)
{
    // Odd widths: 8-bit rows of 15 and 5 bytes are not 4-byte aligned.
    OGL::Texture* rgb = make(2);
    // 5 x 3 pixels x 3 bytes is 45 bytes, in rows of 15.
    std::vector<uint8_t> rgbPixels = sequence(5 * 3 * 3);
    rgb->allocate2D(5, 3, 3, ComponentType::UnsignedByte, rgbPixels.data());
    Image image;
    rgb->readBack(image);
    ASSERT_EQ(image.byteSize(), rgbPixels.size());
    EXPECT_EQ(std::memcmp(image.data(), rgbPixels.data(), rgbPixels.size()), 0);
    EXPECT_EQ(image.dataType, Image::UInt8);
    EXPECT_TRUE(image.filled);

    OGL::Texture* grey = make(2);
    std::vector<uint8_t> greyPixels = sequence(5 * 3);
    grey->allocate2D(5, 3, 1, ComponentType::UnsignedByte, greyPixels.data());

    // An RGBA allocation in between sets the alignment to 4; the uploads still
    // read the rows as packed as the allocation did.
    OGL::Texture* rgba = make(2);
    rgba->allocate2D(2, 2, 4, ComponentType::UnsignedByte, nullptr);
    std::reverse(rgbPixels.begin(), rgbPixels.end());
    rgb->upload(rgbPixels.data());
    rgb->readBack(image);
    EXPECT_EQ(std::memcmp(image.data(), rgbPixels.data(), rgbPixels.size()), 0);
    const uint8_t corner[4] = {200, 201, 202, 203};
    // Writes the 2 x 2 block at x 3..4, y 1..2 of the 5-wide image. That is indices 1*5+3 = 8, 9,
    // 2*5+3 = 13 and 14, while index 7 just before the block keeps its value.
    grey->uploadRegion(3, 1, 2, 2, corner);
    grey->readBack(image);
    EXPECT_EQ(image.data()[8], 200);
    EXPECT_EQ(image.data()[9], 201);
    EXPECT_EQ(image.data()[13], 202);
    EXPECT_EQ(image.data()[14], 203);
    EXPECT_EQ(image.data()[7], greyPixels[7]);

    OGL::Texture* floats = make(2);
    // Three texels of two floats each: 24 bytes, which must come back bit for bit, -0.0 included.
    const float values[6] = {-1.5f, 2.25f, 1e6f, -0.0f, 3.0f, 7.5f};
    floats->allocate2D(3, 1, 2, ComponentType::Float, values);
    floats->readBack(image);
    ASSERT_EQ(image.byteSize(), sizeof values);
    EXPECT_EQ(image.dataType, Image::Float32);
    EXPECT_EQ(image.bytesPerChannel, 4u);
    EXPECT_EQ(std::memcmp(image.data(), values, sizeof values), 0);
}

TEST_F(TextureTest, FromImageAndOneDimensionalRoundTrip)
{
    Image source;
    std::vector<uint8_t> pixels = sequence(4 * 2 * 4);
    source.allocate(4, 2, 4, 1, pixels.data());
    source.dataType = Image::UInt8;
    OGL::Texture* texture = make(2);
    texture->allocateFromImage(source);
    EXPECT_EQ(texture->width, 4);
    EXPECT_EQ(texture->height, 2);
    EXPECT_EQ(texture->channels, 4);

    OGL::Texture* line = make(0);
    // Dimension 0 passed to make gives a one-dimensional texture.
    EXPECT_EQ(line->dimensions, 1);
    const uint8_t colours[9] = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    line->allocate1D(3, 3, ComponentType::UnsignedByte, colours);
    // A 1-D allocation leaves height at 0.
    EXPECT_EQ(line->height, 0);
    Image back;
    line->readBack(back);
    ASSERT_EQ(back.byteSize(), 9u);
    EXPECT_EQ(std::memcmp(back.data(), colours, 9), 0);
}

TEST_F(TextureTest, SamplingIsAppliedToTheRightTexture)
{
    OGL::Texture* texture = make(2);
    texture->allocate2D(2, 2, 1, ComponentType::UnsignedByte, nullptr);
    texture->setSampling(OGL::WrapMode::ClampToEdge, OGL::FilterMode::Nearest);
    EXPECT_FALSE(texture->isBound());
    texture->bind();
    EXPECT_TRUE(texture->isBound());
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, GL_NEAREST);
    // A FilterMode cast from 7 must leave the bound texture with a GL_LINEAR minification filter.
    texture->applyFilter(static_cast<OGL::FilterMode>(7));
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR);
    texture->applyWrap(OGL::WrapMode::Repeat);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_REPEAT);
    texture->unbind();
    // applyWrap also updates the stored wrap value, so it reads Repeat after the earlier
    // ClampToEdge.
    EXPECT_EQ(texture->wrap, OGL::WrapMode::Repeat);

    // resize must change width and height while keeping the channel count of 1.
    texture->resize(8, 4);
    EXPECT_EQ(texture->width, 8);
    EXPECT_EQ(texture->height, 4);
    EXPECT_EQ(texture->channels, 1);
}
