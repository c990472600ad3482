#pragma once

#include "gl/BindableObject.h"
#include "gl/Enums.h"

namespace OGL {

// Depth and/or stencil storage of a frame buffer.
class RenderBuffer : public BindableObject {
public:
    explicit RenderBuffer(RenderBufferFormat bufferFormat) : format(bufferFormat) {}

    virtual void allocate(int width, int height) = 0;
    virtual void resize(int width, int height) = 0;

    const RenderBufferFormat format;
};

} // namespace OGL
