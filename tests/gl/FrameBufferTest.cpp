/*
 * Tests FrameBuffer against a live GL context: attaching colour and depth-stencil storage, reading
 * back one pixel, a whole attachment, a region or an asynchronous pixel, resizing, blitting to the
 * window and destroying. Targets come either from the fixture's makeTarget, which the tests then
 * clear and read without binding first, or from createFrameBuffer, where colourCount and
 * hasDepthStencil are set before create() and allocate() and the object is handed to owned. Each
 * test clears to known values with clearTo and compares the read-back, so the conversion to the
 * buffer's component type is checked too.
 */
#include "GLFixture.h"

#include "data/Image.h"
#include "gl/Buffer.h"
#include "gl/FrameBuffer.h"
#include "gl/RenderBuffer.h"
#include "gl/Sync.h"
#include "gl/Texture.h"
#include "support/LogCapture.h"

#include <memory>

using namespace Vorlanex;
using OGL::ComponentType;

namespace {

class FrameBufferTest : public GLTestSupport::GLFixture {
protected:
    // Clears only the colour buffer of whatever framebuffer is bound; depth and stencil keep their
    // contents.
    void clearTo(float r, float g, float b, float a)
    {
        const float colour[4] = {r, g, b, a};
        context->setClearColor(colour);
        context->clear(OGL::Context::ClearColor);
    }
};

} // namespace

TEST_F(FrameBufferTest, ReadPixelGivesTheClearedColourInTheBufferType)
{
    TestSupport::LogCapture log;
    OGL::FrameBuffer* bytes = makeTarget(8, 8, ComponentType::UnsignedByte);
    EXPECT_TRUE(log.contains("Fbo creation complete", "info"));
    EXPECT_EQ(bytes->channels, 4);
    // In a byte target 1.0 becomes 255 and 2/255 becomes exactly 2, so the blue check shows
    // normalised conversion without rounding drift.
    clearTo(1.0f, 0.0f, 2.0f / 255.0f, 1.0f);
    OGL::PixelValue pixel = bytes->readPixel(3, 5);
    EXPECT_EQ(pixel.component<uint8_t>(0), 255);
    EXPECT_EQ(pixel.component<uint8_t>(1), 0);
    EXPECT_EQ(pixel.component<uint8_t>(2), 2);

    // The float target stores -3 and 1e6 unchanged, values a byte target would clamp into 0..255.
    OGL::FrameBuffer* floats = makeTarget(8, 8, ComponentType::Float);
    clearTo(0.25f, -3.0f, 1e6f, 1.0f);
    pixel = floats->readPixel(7, 7);
    EXPECT_EQ(pixel.component<float>(0), 0.25f);
    EXPECT_EQ(pixel.component<float>(1), -3.0f);
    EXPECT_EQ(pixel.component<float>(2), 1e6f);
}

TEST_F(FrameBufferTest, DepthStencilIsAttachedUnlessTurnedOff)
{
    for (bool withDepth : {true, false}) {
        // Defaults are one colour attachment with depth-stencil on; the flag is changed before
        // create() and allocate(), and the attachment query after bind shows whether a
        // renderbuffer was attached.
        OGL::FrameBuffer* target = context->createFrameBuffer();
        owned.emplace_back(target);
        EXPECT_EQ(target->colourCount, 1u);
        EXPECT_TRUE(target->hasDepthStencil);
        target->hasDepthStencil = withDepth;
        target->create();
        ASSERT_TRUE(target->allocate(4, 4, ComponentType::UnsignedByte));
        target->bind();
        // Starts at -1 so a query that writes nothing still fails the check.
        GLint type = -1;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        EXPECT_EQ(type, withDepth ? GL_RENDERBUFFER : GL_NONE);
        target->unbind();
    }
}

TEST_F(FrameBufferTest, AnIncompleteFrameBufferIsReported)
{
    TestSupport::LogCapture log;
    OGL::FrameBuffer* target = context->createFrameBuffer();
    owned.emplace_back(target);
    target->create();
    // A 0 by 0 size leaves the framebuffer incomplete: allocate returns false, logs an error line
    // starting "FBO ERROR: " and leaves framebuffer 0 bound.
    EXPECT_FALSE(target->allocate(0, 0, ComponentType::UnsignedByte));
    bool reported = false;
    for (const auto& line : log.lines())
        reported = reported || (line.level == "error" && line.message.rfind("FBO ERROR: ", 0) == 0);
    EXPECT_TRUE(reported);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);

    OGL::FrameBuffer* uncreated = context->createFrameBuffer();
    owned.emplace_back(uncreated);
    // Without create() there is no GL object, and allocate fails before touching GL.
    EXPECT_FALSE(uncreated->allocate(4, 4, ComponentType::UnsignedByte));
    EXPECT_TRUE(log.contains("Frame buffer is not created, nothing allocated", "error"));
}

TEST_F(FrameBufferTest, ResizeKeepsTheAttachmentsAndReadsBackTheNewSize)
{
    OGL::FrameBuffer* target = makeTarget(8, 8, ComponentType::Float);
    GLuint colour = target->colourTextures.front()->handle;
    target->resize(16, 4);
    // The same texture name after resize means the storage is reallocated in place, not in a new
    // texture.
    EXPECT_EQ(target->colourTextures.front()->handle, colour);
    target->bind();
    int viewport[4] = {0, 0, 16, 4};
    context->setViewport(viewport);
    clearTo(0.5f, 1.5f, 2.5f, 3.5f);
    Image image;
    target->readColorAttachment(image);
    ASSERT_EQ(image.width, 16u);
    ASSERT_EQ(image.height, 4u);
    EXPECT_EQ(image.channels, 4u);
    const auto* values = reinterpret_cast<const float*>(image.data());
    // 16 by 4 gives 64 RGBA float pixels; 4 * 63 + 3 is the alpha of the last one, 3.5, so the
    // read covered the full new size.
    EXPECT_EQ(values[4 * 63 + 3], 3.5f);
}

TEST_F(FrameBufferTest, TwoColourAttachmentsAreBothDrawn)
{
    OGL::FrameBuffer* target = context->createFrameBuffer();
    owned.emplace_back(target);
    // Set before create(), which then makes two colour textures, as the size check shows before
    // any allocation.
    target->colourCount = 2;
    target->create();
    ASSERT_EQ(target->colourTextures.size(), 2u);
    ASSERT_TRUE(target->allocate(4, 4, ComponentType::UnsignedByte));
    target->bind();
    int viewport[4] = {0, 0, 4, 4};
    context->setViewport(viewport);
    clearTo(0.0f, 1.0f, 0.0f, 1.0f);
    for (OGL::Texture* texture : target->colourTextures) {
        Image image;
        texture->readBack(image);
        // Byte 1 is green; 255 in each texture means the clear reached both attachments.
        EXPECT_EQ(image.data()[1], 255);
    }
}

TEST_F(FrameBufferTest, AsyncReadGoesThroughThePixelPackBufferAndTheFence)
{
    OGL::FrameBuffer* target = makeTarget(8, 8, ComponentType::UnsignedByte);
    clearTo(10.0f / 255.0f, 20.0f / 255.0f, 30.0f / 255.0f, 1.0f);
    target->unbind();

    OGL::Buffer* pack = context->createBuffer(OGL::BufferKind::PixelPack);
    owned.emplace_back(pack);
    // Four bytes hold one RGBA byte pixel, the size of a single readPixelAsync.
    pack->allocate(4, nullptr, OGL::BufferUsage::StreamRead);
    std::unique_ptr<OGL::Sync> fence(context->createSync());
    // With no fence inserted yet, a zero wait reports not signalled.
    EXPECT_FALSE(fence->isSignaled(0));
    pack->bind();
    target->bind();
    // With the pack buffer bound the pixel goes into the buffer; the fence inserted right after
    // lets the test wait for that read before mapping.
    target->readPixelAsync(2, 2);
    fence->insertFence();
    pack->unbind();
    target->unbind();
    EXPECT_TRUE(fence->isSignaled(1000000000ull));

    pack->bind();
    const auto* rgb = static_cast<const uint8_t*>(pack->map(OGL::BufferAccess::ReadOnly));
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb[0], 10);
    EXPECT_EQ(rgb[1], 20);
    EXPECT_EQ(rgb[2], 30);
    pack->unmap();
    pack->unbind();
    fence->release();
    // release() also clears the stored fence pointer.
    EXPECT_EQ(fence->fence, nullptr);
}

TEST_F(FrameBufferTest, BlitCopiesTheColourToTheWindow)
{
    OGL::FrameBuffer* target = makeTarget(16, 16, ComponentType::UnsignedByte);
    clearTo(0.0f, 0.0f, 1.0f, 1.0f);
    target->unbind();
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    context->setClearColor(black);
    // The window is cleared black after unbinding the target, so a blue centre pixel can only come
    // from the blit.
    context->clear(OGL::Context::ClearColor);
    target->blit(16, 16);
    uint8_t rgba[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(rgba[2], 255);
    EXPECT_EQ(rgba[0], 0);
}

TEST_F(FrameBufferTest, DestroyDeletesTheAttachments)
{
    OGL::FrameBuffer* target = makeTarget(4, 4, ComponentType::UnsignedByte);
    GLuint colour = target->colourTextures.front()->handle;
    GLuint depth = target->depthStencil->handle;
    // The second destroy() must be harmless on an already emptied target.
    target->destroy();
    target->destroy();
    EXPECT_TRUE(target->colourTextures.empty());
    EXPECT_EQ(target->depthStencil, nullptr);
    // The saved GL names no longer name a texture or renderbuffer, so destroy() deleted them in
    // GL, not only in the object.
    EXPECT_FALSE(glIsTexture(colour));
    EXPECT_FALSE(glIsRenderbuffer(depth));
}

TEST_F(FrameBufferTest, ARegionIsReadFromTheBottomRowUp)
{
    OGL::FrameBuffer* target = makeTarget(8, 8, ComponentType::Float);
    clearTo(1.f, 2.f, 3.f, 4.f);
    // The top-right quarter gets another colour.
    glEnable(GL_SCISSOR_TEST);
    // The origin is bottom-left, so x and y 4..7 is the top-right quarter of the 8 by 8 target.
    glScissor(4, 4, 4, 4);
    clearTo(5.f, 6.f, 7.f, 8.f);
    glDisable(GL_SCISSOR_TEST);
    Image region;
    // The 2 by 2 region at (3, 3) holds (3, 3), (4, 3), (3, 4), (4, 4) in that order; only (4, 4)
    // lies in the scissored quarter.
    target->readColorRegion(3, 3, 2, 2, region);
    ASSERT_TRUE(region.filled);
    EXPECT_EQ(region.width, 2u);
    EXPECT_EQ(region.height, 2u);
    EXPECT_EQ(region.dataType, Image::Float32);
    const auto* values = reinterpret_cast<const float*>(region.data());
    EXPECT_EQ(values[0], 1.f) << "(3, 3), first";
    EXPECT_EQ(values[3 * 4], 5.f) << "(4, 4), last";
    // Index 1 * 4 + 1 is channel 1, green, of the second pixel, so rows run left to right within a
    // row.
    EXPECT_EQ(values[1 * 4 + 1], 2.f) << "(4, 3), second";
}
