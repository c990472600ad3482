#pragma once

#include "gl/BindableObject.h"
#include "gl/Enums.h"

namespace Vorlanex {
class Image;
}

namespace OGL {

// A 1-D or 2-D texture of 1 to 4 channels of 8-bit or float values. Its bytes
// are counted in the MemoryManager. Operations that name no "Bound" act on a
// texture they bind and unbind themselves.
class Texture : public BindableObject {
public:
    explicit Texture(int textureDimensions) : dimensions(textureDimensions) {}

    virtual void allocate1D(int width, int channels, ComponentType componentType, const void* data) = 0;
    virtual void allocate2D(int width, int height, int channels, ComponentType componentType,
                            const void* data) = 0;
    virtual void allocateFromImage(const Vorlanex::Image& image) = 0;
    virtual void setSampling(WrapMode wrap, FilterMode filter) = 0;
    // Acts on the texture currently bound.
    virtual void setSamplingBound(WrapMode wrap, FilterMode filter) = 0;
    virtual void setWrap(WrapMode wrap) = 0;
    virtual void setFilter(FilterMode filter) = 0;
    // Act on the texture currently bound.
    virtual void applyWrap(WrapMode wrap) = 0;
    virtual void applyFilter(FilterMode filter) = 0;
    // Reallocates with the same channels and type, without data.
    virtual void resize(int width, int height) = 0;
    virtual bool isBound() = 0;
    virtual void upload(const void* data) = 0;
    virtual void uploadRegion(int x, int y, int width, int height, const void* data) = 0;
    virtual void readBack(Vorlanex::Image& image) = 0;
    virtual void allocate(const int* sizes, int allocationDimensions, int channels, ComponentType componentType,
                          const void* data) = 0;

    // 1 or 2.
    const int dimensions;
    int channels = 0;
    ComponentType componentType = ComponentType::UnsignedByte;
    int width = 0;
    // 0 for a 1-D texture.
    int height = 0;
    WrapMode wrap = WrapMode::Repeat;
    FilterMode filter = FilterMode::Linear;
};

} // namespace OGL
