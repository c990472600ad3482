/*
 * Wraps a GL render buffer. allocate binds it, defines storage in the format given at construction
 * and unbinds, and resize simply allocates again.
 */
#include "gl/ogl3/RenderBufferGL3.h"

#include "gl/ogl3/EnumTranslation.h"

namespace OGL3 {

RenderBufferGL3::~RenderBufferGL3()
{
    // Deletes the GL name if one is held.
    destroy();
}

void RenderBufferGL3::create()
{
    if (handle == 0)
        glGenRenderbuffers(1, &handle);
}

void RenderBufferGL3::destroy()
{
    if (handle == 0)
        return;
    glDeleteRenderbuffers(1, &handle);
    handle = 0;
}

void RenderBufferGL3::bind()
{
    glBindRenderbuffer(GL_RENDERBUFFER, handle);
}

void RenderBufferGL3::unbind()
{
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

void RenderBufferGL3::allocate(int width, int height)
{
    bind();
    // Needs create first; the format comes from the base class and is fixed at construction.
    glRenderbufferStorage(GL_RENDERBUFFER, renderBufferFormat(format), width, height);
    unbind();
}

void RenderBufferGL3::resize(int width, int height)
{
    // New storage replaces the old, so earlier contents are lost.
    allocate(width, height);
}

} // namespace OGL3
