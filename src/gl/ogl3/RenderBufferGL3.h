/*
 * Declares the GL 3 render buffer, whose storage format is fixed when it is constructed.
 */
#pragma once

#include "gl/RenderBuffer.h"

namespace OGL3 {

class RenderBufferGL3 : public OGL::RenderBuffer {
public:
    explicit RenderBufferGL3(OGL::RenderBufferFormat bufferFormat) : RenderBuffer(bufferFormat) {}
    ~RenderBufferGL3() override;

    void create() override;
    void destroy() override;
    void bind() override;
    void unbind() override;
    void allocate(int width, int height) override;
    void resize(int width, int height) override;
};

} // namespace OGL3
