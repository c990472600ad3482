#pragma once

#include "gl/FrameBuffer.h"

#include <GL/glew.h>

#include <vector>

namespace OGL3 {

class FrameBufferGL3 : public OGL::FrameBuffer {
public:
    // The context makes the attachments when create is called without one.
    explicit FrameBufferGL3(OGL::Context* owner) : _context(owner) {}
    ~FrameBufferGL3() override;

    void create() override;
    void create(OGL::Context* context) override;
    // Deletes the attachments with the frame buffer.
    void destroy() override;
    void bind() override;
    void unbind() override;
    bool allocate(int width, int height, OGL::ComponentType type) override;
    void resize(int width, int height) override;
    OGL::PixelValue readPixel(int x, int y) override;
    void readPixelAsync(int x, int y) override;
    void blit(int width, int height) override;
    void readColorAttachment(Vorlanex::Image& image) override;
    void readColorRegion(int x, int y, int width, int height, Vorlanex::Image& image) override;

private:
    OGL::Context* _context;
    std::vector<GLenum> _drawBuffers;
};

} // namespace OGL3
