/*
 * Reports, without freeing it, a GL name that was never given back.
 */
#include "gl/Object.h"

#include <cstdio>

namespace OGL {

Object::~Object()
{
    if (handle != 0)
        std::fputs("OpenGL handle not released.", stdout);
}

} // namespace OGL
