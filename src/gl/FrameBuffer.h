#pragma once

#include "gl/BindableObject.h"
#include "gl/Enums.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace Vorlanex {
class Image;
}

namespace OGL {

class Context;
class RenderBuffer;
class Texture;

// One pixel's three colour components as GL wrote them, in the frame buffer's
// component type (bytes, shorts, unsigned ints or floats).
struct PixelValue {
    uint8_t bytes[12] = {};

    template <typename T>
    T component(int i) const
    {
        T value;
        std::memcpy(&value, bytes + i * sizeof(T), sizeof(T));
        return value;
    }
};

// An off-screen target: colourCount 2-D colour textures and, unless turned off
// before create, a depth-stencil render buffer. It owns its attachments.
class FrameBuffer : public BindableObject {
public:
    // Creates the GL name and the attachments through the context that made
    // the frame buffer.
    void create() override = 0;
    virtual void create(Context* context) = 0;
    // Allocates every attachment; false (with an error line) when the frame
    // buffer is incomplete.
    virtual bool allocate(int width, int height, ComponentType componentType) = 0;
    virtual void resize(int width, int height) = 0;
    virtual PixelValue readPixel(int x, int y) = 0;
    // Into the pixel-pack buffer and frame buffer the caller has bound.
    virtual void readPixelAsync(int x, int y) = 0;
    // Copies the colour to the window's frame buffer.
    virtual void blit(int width, int height) = 0;
    virtual void readColorAttachment(Vorlanex::Image& image) = 0;
    // The width x height rectangle of the first colour attachment at (x, y),
    // y upwards, rows from the bottom; it must lie inside the frame buffer.
    virtual void readColorRegion(int x, int y, int width, int height, Vorlanex::Image& image) = 0;

    std::vector<Texture*> colourTextures;
    RenderBuffer* depthStencil = nullptr;
    uint32_t colourCount = 1;
    bool hasDepthStencil = true;
    ComponentType componentType = ComponentType::UnsignedByte;
    int channels = 0;
};

} // namespace OGL
