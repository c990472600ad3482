#pragma once

#include <GL/glew.h>

#include <string>

namespace OGL3 {

// A string of the GL implementation (vendor, renderer, versions); empty when GL has none.
inline std::string glString(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

} // namespace OGL3
