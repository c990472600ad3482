/*
 * Wraps a GL query object; begin remembers the GL target so that end closes the same target, and
 * result waits for the value.
 */
#include "gl/ogl3/Query.h"

#include "gl/ogl3/EnumTranslation.h"

namespace OGL3 {

void Query::create()
{
    if (handle == 0)
        glGenQueries(1, &handle);
}

void Query::destroy()
{
    if (handle == 0)
        return;
    glDeleteQueries(1, &handle);
    handle = 0;
}

void Query::begin(OGL::QueryKind queryKind)
{
    kind = queryKind;
    // The translated target is stored for end.
    _target = OGL3::queryKind(queryKind);
    glBeginQuery(_target, handle);
}

void Query::end()
{
    glEndQuery(_target);
}

uint32_t Query::result()
{
    GLuint value = 0;
    // GL_QUERY_RESULT blocks until the GPU has the answer.
    glGetQueryObjectuiv(handle, GL_QUERY_RESULT, &value);
    return value;
}

} // namespace OGL3
