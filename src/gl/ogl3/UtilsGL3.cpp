/*
 * Gives a mesh of three float positions, all at the origin, drawn as one triangle, and logs the GL
 * vendor, renderer, versions, the maximum 2-D texture size and the list of extensions.
 */
#include "gl/ogl3/UtilsGL3.h"

#include "gl/MeshBuilder.h"
#include "gl/MeshDesc.h"
#include "gl/ogl3/GLString.h"
#include "runtime/Log.h"

#include <GL/glew.h>

namespace OGL3 {

namespace {

const std::string kSource{"OGL3::Utils"};

} // namespace

OGL::Mesh* UtilsGL3::createTriangleMesh(OGL::Context* context)
{
    // Nine zero floats: three vertices of three components each.
    static const float positions[9] = {};
    OGL::MeshDesc desc;
    desc.positions = {3, 3, OGL::ComponentType::Float, positions};
    desc.primitive = OGL::Primitive::Triangles;
    return OGL::MeshBuilder::build(desc, context);
}

void UtilsGL3::logInfo()
{
    using Vorlanex::logMessage;
    using Vorlanex::LogLevel::info;
    logMessage(info, kSource, "Vendor: {}", glString(GL_VENDOR));
    logMessage(info, kSource, "Renderer: {}", glString(GL_RENDERER));
    logMessage(info, kSource, "OpenGL version: {}", glString(GL_VERSION));
    logMessage(info, kSource, "GLSL version: {}", glString(GL_SHADING_LANGUAGE_VERSION));
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    logMessage(info, kSource, "Texture 2D max size: {}", maxTextureSize);
    GLint extensionCount = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensionCount);
    std::string names;
    for (GLint i = 0; i < extensionCount; ++i) {
        // Extensions are read one by one by index, one name per line; a null name is skipped.
        const GLubyte* name = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        if (name != nullptr)
            names += std::string(reinterpret_cast<const char*>(name)) + "\n";
    }
    logMessage(info, kSource, "Number of extensions: {} \n {}", extensionCount, names);
}

} // namespace OGL3
