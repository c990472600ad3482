/*
 * Owns the GL objects of the picking read-back: a frame buffer that the picking pass draws into, a
 * one-pixel pixel-pack buffer and a fence. request queues an asynchronous copy of one pixel and
 * marks it pending. PickingIds::resolve later maps the buffer once the fence has signalled and
 * clears pending.
 */
#include "globe/PickingTarget.h"

#include "gl/Buffer.h"
#include "gl/Context.h"
#include "gl/FrameBuffer.h"
#include "gl/Sync.h"
#include "gl/Texture.h"

#include <cstdint>

PickingTarget::PickingTarget(OGL::Context* context, int width, int height)
{
    frameBuffer = context->createFrameBuffer();
    frameBuffer->create();
    frameBuffer->allocate(width, height, OGL::ComponentType::UnsignedByte);
    pixelPack = context->createBuffer(OGL::BufferKind::PixelPack);
    // Four bytes hold exactly one RGBA 8-bit pixel.
    pixelPack->allocate(4, nullptr, OGL::BufferUsage::StreamRead);
    fence = context->createSync();
}

PickingTarget::~PickingTarget()
{
    // The fence is released before it is deleted, and each buffer is destroyed before its wrapper
    // is freed.
    if (fence != nullptr)
        fence->release();
    delete fence;
    if (pixelPack != nullptr)
        pixelPack->destroy();
    delete pixelPack;
    if (frameBuffer != nullptr)
        frameBuffer->destroy();
    delete frameBuffer;
}

void PickingTarget::request(int x, int y)
{
    // Until resolve has collected the previous read, new requests are dropped, not queued.
    if (pending)
        return;
    pixelPack->bind();
    // GL leaves pixels outside the image undefined: such a request reads the
    // background instead of whatever colour GL happens to return.
    const OGL::Texture* colour = frameBuffer->colourTextures.empty() ? nullptr : frameBuffer->colourTextures.front();
    bool inside = colour != nullptr && x >= 0 && y >= 0 && x < colour->width && y < colour->height;
    if (inside) {
        frameBuffer->bind();
        frameBuffer->readPixelAsync(x, y);
    } else {
        // The zeros decode to id 0, which assign never hands out because ids start at 1, so the
        // pick resolves to null.
        const uint8_t background[4] = {0, 0, 0, 0};
        pixelPack->update(0, sizeof(background), background);
    }
    // The fence follows the copy, so once it signals resolve can map the buffer without stalling.
    fence->insertFence();
    pixelPack->unbind();
    if (inside)
        frameBuffer->unbind();
    pending = true;
}

void PickingTarget::resize(int width, int height)
{
    // size is only recorded here. The frame buffer itself is resized to the new dimensions.
    size = {width, height};
    frameBuffer->resize(width, height);
}
