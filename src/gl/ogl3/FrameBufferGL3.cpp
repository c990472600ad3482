/*
 * Wraps a GL framebuffer object that owns colourCount colour textures and one depth-stencil render
 * buffer. create makes the GL name and the attachment objects. allocate gives them storage of one
 * size, attaches them and checks completeness, and resize changes that storage later. destroy
 * frees everything. Reads return one pixel, the first colour texture or a region, or go
 * asynchronously into a pixel pack buffer.
 */
#include "gl/ogl3/FrameBufferGL3.h"

#include "data/Image.h"

#include "gl/Context.h"
#include "gl/RenderBuffer.h"
#include "gl/Texture.h"
#include "gl/ogl3/EnumTranslation.h"
#include "runtime/Log.h"

namespace OGL3 {

namespace {
const std::string kSource{"OGL3::FrameBuffer"};
}

FrameBufferGL3::~FrameBufferGL3()
{
    destroy();
}

void FrameBufferGL3::create()
{
    create(_context);
}

void FrameBufferGL3::create(OGL::Context* context)
{
    // A second call does nothing, so the attachments are never made twice.
    if (handle != 0)
        return;
    glGenFramebuffers(1, &handle);
    for (uint32_t i = 0; i < colourCount; ++i) {
        OGL::Texture* texture = context->createTexture(2);
        texture->create();
        colourTextures.push_back(texture);
        // Attachment i pairs with draw buffer GL_COLOR_ATTACHMENT0 + i in the list that bind hands
        // to glDrawBuffers.
        _drawBuffers.push_back(GL_COLOR_ATTACHMENT0 + i);
    }
    depthStencil = context->createRenderBuffer(OGL::RenderBufferFormat::Depth24Stencil8);
    depthStencil->create();
}

void FrameBufferGL3::destroy()
{
    if (handle == 0)
        return;
    // The framebuffer deletes the textures it made in create.
    for (OGL::Texture* texture : colourTextures)
        delete texture;
    colourTextures.clear();
    _drawBuffers.clear();
    // Made by create whatever hasDepthStencil says, so it always goes here.
    delete depthStencil;
    depthStencil = nullptr;
    glDeleteFramebuffers(1, &handle);
    handle = 0;
}

void FrameBufferGL3::bind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, handle);
    // With a single colour texture, the framebuffer's initial draw buffer, GL_COLOR_ATTACHMENT0,
    // already covers it.
    if (colourCount >= 2)
        glDrawBuffers(static_cast<GLsizei>(_drawBuffers.size()), _drawBuffers.data());
}

void FrameBufferGL3::unbind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool FrameBufferGL3::allocate(int width, int height, OGL::ComponentType type)
{
    if (handle == 0) {
        // Binding name 0 would check the window's frame buffer and report it complete.
        Vorlanex::logMessage(Vorlanex::LogLevel::error, kSource, "Frame buffer is not created, nothing allocated");
        return false;
    }
    componentType = type;
    // Every colour texture has four channels; the component type is kept for the later reads.
    channels = 4;
    bind();
    for (size_t i = 0; i < colourTextures.size(); ++i) {
        OGL::Texture* texture = colourTextures[i];
        texture->allocate2D(width, height, 4, type, nullptr);
        texture->setSampling(OGL::WrapMode::ClampToEdge, OGL::FilterMode::Nearest);
        glFramebufferTexture(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i), texture->handle, 0);
    }
    // Without hasDepthStencil the render buffer exists but is neither sized nor attached.
    if (hasDepthStencil && depthStencil != nullptr) {
        depthStencil->allocate(width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil->handle);
    }
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    switch (status) {
    case GL_FRAMEBUFFER_COMPLETE:
        Vorlanex::logMessage(Vorlanex::LogLevel::info, kSource, "Fbo creation complete");
        unbind();
        return true;
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        Vorlanex::logMessage(Vorlanex::LogLevel::error, kSource, "FBO ERROR: GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        Vorlanex::logMessage(Vorlanex::LogLevel::error, kSource,
                             "FBO ERROR: GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT");
        break;
    case GL_FRAMEBUFFER_UNSUPPORTED:
        Vorlanex::logMessage(Vorlanex::LogLevel::error, kSource, "FBO ERROR: GL_FRAMEBUFFER_UNSUPPORTED");
        break;
    // Other incomplete statuses return false without a log line.
    default:
        break;
    }
    // Both paths end with framebuffer 0 bound, not the one bound before.
    unbind();
    return false;
}

void FrameBufferGL3::resize(int width, int height)
{
    for (OGL::Texture* texture : colourTextures) {
        texture->bind();
        texture->resize(width, height);
        texture->unbind();
    }
    // Attachments are not repeated here; only the storage sizes change.
    if (hasDepthStencil && depthStencil != nullptr)
        depthStencil->allocate(width, height);
}

OGL::PixelValue FrameBufferGL3::readPixel(int x, int y)
{
    OGL::PixelValue value;
    bind();
    // Reads three channels of one pixel from the framebuffer's read buffer, each in the type given
    // to allocate.
    glReadPixels(x, y, 1, 1, GL_RGB, OGL3::componentType(componentType), value.bytes);
    unbind();
    return value;
}

void FrameBufferGL3::readPixelAsync(int x, int y)
{
    // Binds nothing: with a pixel pack buffer bound, the null pointer means offset 0 in that
    // buffer, so the caller binds it and this framebuffer first.
    glReadPixels(x, y, 1, 1, GL_RGB, OGL3::componentType(componentType), nullptr);
}

void FrameBufferGL3::blit(int width, int height)
{
    // Copies the same rectangle from the origin into the window's framebuffer with no scaling;
    // both bindings end at 0.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, handle);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

void FrameBufferGL3::readColorAttachment(Vorlanex::Image& image)
{
    // Only the first colour texture is read; with no textures, the image is left unchanged.
    if (!colourTextures.empty())
        colourTextures.front()->readBack(image);
}

void FrameBufferGL3::readColorRegion(int x, int y, int width, int height, Vorlanex::Image& image)
{
    if (width <= 0 || height <= 0)
        return;
    const bool isFloat = componentType == OGL::ComponentType::Float;
    // Four channels of 4 bytes each for float, otherwise 1 byte each: a 10 by 5 float region takes
    // 800 bytes.
    image.allocate(static_cast<unsigned>(width), static_cast<unsigned>(height), 4, isFloat ? 4 : 1, nullptr);
    if (image.data() == nullptr)
        return;
    image.dataType = static_cast<uint32_t>(componentType);
    image.filled = true;
    // The read framebuffer binding is saved and restored here, unlike in the other methods.
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, handle);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, OGL3::componentType(componentType), image.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
}

} // namespace OGL3
