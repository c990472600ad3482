/*
 * Binds an attribute's buffer and describes its layout at its index, without normalization.
 */
#include "gl/ogl3/VertexAttribArrayGL3.h"

#include "gl/Buffer.h"
#include "gl/ogl3/EnumTranslation.h"

namespace OGL3 {

void VertexAttribArrayGL3::bind()
{
    if (buffer != nullptr)
        buffer->bind();
    glEnableVertexAttribArray(index);
    // With a buffer bound, the pointer argument is a byte offset into that buffer.
    glVertexAttribPointer(index, components, OGL3::componentType(componentType), GL_FALSE, stride,
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
}

void VertexAttribArrayGL3::unbind()
{
    if (buffer != nullptr)
        buffer->unbind();
}

} // namespace OGL3
