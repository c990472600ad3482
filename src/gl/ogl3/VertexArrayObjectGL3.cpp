/*
 * Wraps a GL vertex array object. destroy also deletes the attribute arrays it holds and clears
 * the list of objects.
 */
#include "gl/ogl3/VertexArrayObjectGL3.h"

#include "gl/VertexAttribArray.h"

#include <GL/glew.h>

namespace OGL3 {

VertexArrayObjectGL3::~VertexArrayObjectGL3()
{
    destroy();
}

void VertexArrayObjectGL3::create()
{
    if (handle == 0)
        glGenVertexArrays(1, &handle);
}

void VertexArrayObjectGL3::destroy()
{
    // The attribute arrays are owned and deleted; objects is only cleared.
    for (OGL::VertexAttribArray* attribute : attribArrays)
        delete attribute;
    attribArrays.clear();
    // Both lists are emptied even when no GL name is held.
    objects.clear();
    if (handle == 0)
        return;
    glDeleteVertexArrays(1, &handle);
    handle = 0;
}

void VertexArrayObjectGL3::bind()
{
    glBindVertexArray(handle);
}

void VertexArrayObjectGL3::unbind()
{
    glBindVertexArray(0);
}

} // namespace OGL3
