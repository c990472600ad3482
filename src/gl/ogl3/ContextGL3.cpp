/*
 * Implements the OpenGL 3.3 back end of the rendering context. It checks the current GL context
 * and its version, loads entry points through GLEW and compiles the fixed shader catalogue into
 * the shader manager. It also creates the back end's GL objects and maps the layer's small integer
 * codes for state calls to GL constants. initialize runs these steps in that order and stops at
 * the first failure. Texture bindings per unit are recorded in textureUnits, so a unit can be
 * cleared without going through a texture that may already be deleted.
 */
#include "gl/ogl3/ContextGL3.h"

#include "gl/ProgramBindHelper.h"
#include "gl/RendererResources.h"
#include "gl/ShaderManager.h"
#include "gl/ogl3/BufferGL3.h"
#include "gl/ogl3/DrawModeGL3.h"
#include "gl/ogl3/FrameBufferGL3.h"
#include "gl/ogl3/ProgramGL3.h"
#include "gl/ogl3/Query.h"
#include "gl/ogl3/RenderBufferGL3.h"
#include "gl/ogl3/ShaderGL3.h"
#include "gl/ogl3/Sync.h"
#include "gl/ogl3/TextureGL3.h"
#include "gl/ogl3/UtilsGL3.h"
#include "gl/ogl3/VertexArrayObjectGL3.h"
#include "gl/ogl3/VertexAttribArrayGL3.h"
#include "runtime/IPathHandler.h"
#include "gl/ogl3/GLString.h"
#include "runtime/Log.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

namespace OGL3 {

namespace {

const std::string kSource{"OGL3::Context"};

// The text after the last '.', empty when the last path component has none.
std::string extensionOf(const std::string& name)
{
    size_t dot = name.rfind('.');
    size_t slash = name.find_last_of("/\\");
    // A dot before the last separator belongs to a directory: "shaders.v2/foo" gives an empty
    // string, while "vertex_pos_mvp.vs" gives "vs".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return name.substr(dot + 1);
}

bool stageOf(const std::string& extension, OGL::ShaderStage& stage)
{
    // The index i is cast to the stage and later goes through shaderStage's table in
    // EnumTranslation, where "fs" at index 4 gives GL_FRAGMENT_SHADER.
    static const char* const extensions[] = {"vs", "tc", "te", "gs", "fs", "cs"};
    for (int i = 0; i < 6; ++i) {
        if (extension == extensions[i]) {
            stage = static_cast<OGL::ShaderStage>(i);
            return true;
        }
    }
    return false;
}

// Values 0 to 7 of the layer name GL constants; any other value is one already.
GLenum fromTable(const GLenum (&table)[8], int value)
{
    // Raw GL constants all lie far above 7, so both forms can be passed: in setStencilFunc, 1 and
    // GL_EQUAL both give GL_EQUAL.
    return value >= 0 && value < 8 ? table[value] : static_cast<GLenum>(value);
}

} // namespace

const char* const ContextGL3::kShaderFiles[33] = {
    "vertex_pos_mvp_tex.vs",
    "vertex_pos_mvp.vs",
    "fragment_uni_color.fs",
    "fragment_tex_col_tex_mask_tex_false_colors.fs",
    "fragment_tex_col_tex_mask_tex.fs",
    "vertex_polyline_screenspace.vs",
    "fragment_polyline_screenspace.fs",
    "vertex_raycasting.vs",
    "fragment_raycasting.fs",
    "fragment_raycasting_picking.fs",
    "fragment_mask_picking_color.fs",
    "fragment_particle_barb.fs",
    "fragment_color_alpha.fs",
    "fragment_white.fs",
    "vertex_lonlat_globe_mvp.vs",
    "fragment_particle_barb_false_colors.fs",
    "fragment_polyline_screenspace_false_colors.fs",
    "fragment_polyline_screenspace_raw.fs",
    "vertex_polyline_screenspace_attribute.vs",
    "vertex_polyline_screenspace_attribute_raw.vs",
    "vertex_line_tesselate.vs",
    "vertex_screenspace_quad.vs",
    "fragment_tex_mask_uni_color.fs",
    "fragment_tex_col_tex_mask_tex_rgb.fs",
    "fragment_tex_col_tex_mask_tex_rgb_raw.fs",
    "fragment_raycasting_raw.fs",
    "vertex_particle.vs",
    "vertex_rendering_spherical_local_streamline.vs",
    "vertex_rendering_spherical_local_streamline_false_colors.vs",
    "vertex_physic_local_streamline.vs",
    "vertex_physic_uv_streamline.vs",
    "vertex_rendering_spherical_uv_streamline.vs",
    "vertex_rendering_spherical_uv_streamline_false_colors.vs",
};

bool ContextGL3::initialize(const RendererResources* resources)
{
    using Vorlanex::logMessage;
    using Vorlanex::LogLevel::error;
    // Stored before the checks, so resources() returns it even when initialization fails.
    _resources = resources;
    // Every later step issues GL calls, and those need a context current on this thread.
    if (glfwGetCurrentContext() == nullptr) {
        logMessage(error, kSource, "No context bound, initialization failed");
        return false;
    }
    if (resources == nullptr) {
        logMessage(error, kSource, "No renderer resources given, initialization failed");
        return false;
    }
    // The version is checked before GLEW runs, and the catalogue is compiled only when both steps
    // pass.
    if (!checkVersion() || !loadEntryPoints())
        return false;
    return compileCatalogue();
}

bool ContextGL3::checkVersion()
{
    using Vorlanex::logMessage;
    using Vorlanex::LogLevel::info;
    logMessage(info, kSource, "{}", glString(GL_VENDOR));
    logMessage(info, kSource, "{}", glString(GL_RENDERER));
    logMessage(info, kSource, "{}", glString(GL_VERSION));
    // A context below 3.0 does not know these queries and leaves them at 0.
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    logMessage(info, kSource, "Version major: {}", major);
    logMessage(info, kSource, "Version minor: {}", minor);
    // At least 3.3 is required: 3.2 fails, while 3.3 and 4.0 pass.
    if (major < 3 || (major == 3 && minor < 3)) {
        logMessage(Vorlanex::LogLevel::error, kSource,
                   "The version of current OpenGL context is too low, the minimal required version is OpenGL 3.3.");
        logMessage(Vorlanex::LogLevel::error, kSource,
                   "Please update your graphic card driver or use a graphic card that supports OpenGL 3.3.");
        return false;
    }
    return true;
}

bool ContextGL3::loadEntryPoints()
{
    // GLEW needs this to load core-profile entry points that the extension string does not report.
    glewExperimental = GL_TRUE;
    GLenum result = glewInit();
    // GLEW asks for the extension string the core profile no longer has.
    glGetError();
    if (result != GLEW_OK) {
        Vorlanex::logMessage(Vorlanex::LogLevel::error, kSource, "GLEW initialization failed: {}",
                             std::string(reinterpret_cast<const char*>(glewGetErrorString(result))));
        return false;
    }
    // Sets the value that later clears with ClearStencil write into the stencil buffer.
    glClearStencil(0);
    return true;
}

bool ContextGL3::compileCatalogue()
{
    using Vorlanex::logMessage;
    using Vorlanex::LogLevel::error;
    std::string directory = shaderDirectory();
    // A trailing separator is added when missing, taken from the path handler when one exists:
    // "res/shaders/OGL" becomes "res/shaders/OGL/".
    if (directory.empty() || (directory.back() != '/' && directory.back() != '\\'))
        directory += Vorlanex::pathHandler != nullptr ? Vorlanex::pathHandler->separator() : '/';
    shaderManager->directory = directory;
    // Without a path handler the directory is not checked, and a missing one shows up only as
    // failed file loads.
    if (Vorlanex::pathHandler != nullptr && !Vorlanex::pathHandler->isDirectory(directory)) {
        logMessage(error, kSource, "Shader directory {} does not exist, initialization failed", directory);
        return false;
    }

    int failures = 0;
    for (const char* file : kShaderFiles) {
        std::string name{file};
        OGL::ShaderStage stage;
        // A name whose extension is none of the six stage extensions is skipped and not counted as
        // a failure.
        if (!stageOf(extensionOf(name), stage))
            continue;
        OGL::Shader* shader = createShader(stage, name);
        // Failures are counted and the loop goes on, so every unusable file is logged before
        // initialize returns false.
        if (!shader->loadFile(this, directory + name)) {
            logMessage(error, kSource, "Shader {} could not be read or compiled", directory + name);
            ++failures;
            delete shader;
            continue;
        }
        // On a duplicate name the shader stored first stays registered and the newly compiled one
        // is freed.
        if (!shaderManager->shaders.emplace(name, shader).second)
            delete shader;
    }
    if (failures > 0) {
        logMessage(error, kSource, "{} shader files could not be used, initialization failed", failures);
        return false;
    }
    return true;
}

OGL::Texture* ContextGL3::createTexture(int dimensions)
{
    // 0 gives a 1D texture and any other value a 2D one, so 3 also gives a 2D texture.
    return new TextureGL3(dimensions == 0 ? 1 : 2);
}

OGL::Buffer* ContextGL3::createBuffer(OGL::BufferKind kind)
{
    return new BufferGL3(kind);
}

OGL::FrameBuffer* ContextGL3::createFrameBuffer()
{
    return new FrameBufferGL3(this);
}

OGL::Program* ContextGL3::createProgram()
{
    return new ProgramGL3;
}

OGL::Shader* ContextGL3::createShader(OGL::ShaderStage stage, const std::string& name)
{
    return new ShaderGL3(stage, name);
}

OGL::RenderBuffer* ContextGL3::createRenderBuffer(OGL::RenderBufferFormat format)
{
    return new RenderBufferGL3(format);
}

OGL::VertexArrayObject* ContextGL3::createVertexArrayObject()
{
    return new VertexArrayObjectGL3;
}

OGL::VertexAttribArray* ContextGL3::createVertexAttribArray(unsigned index, int components, OGL::Buffer* buffer,
                                                            OGL::ComponentType type, int stride, unsigned offset)
{
    // The constructor takes stride and offset before the type, unlike this method's parameter
    // order; offset is widened to 64 bits on the way.
    return new VertexAttribArrayGL3(index, components, buffer, stride, offset, type);
}

OGL::VertexAttribArray* ContextGL3::createVertexAttribArrayFrom(unsigned index,
                                                                const OGL::VertexAttribSource& source, int stride,
                                                                unsigned offset)
{
    return createVertexAttribArray(index, source.components, source.buffer, source.componentType, stride, offset);
}

OGL::DrawMode* ContextGL3::createDrawMode()
{
    return new DrawModeGL3;
}

OGL::Utils* ContextGL3::createUtils()
{
    return new UtilsGL3;
}

OGL::ProgramBindHelper* ContextGL3::createProgramBindHelper()
{
    return new OGL::ProgramBindHelper;
}

OGL::Query* ContextGL3::createQuery()
{
    return new Query;
}

OGL::Sync* ContextGL3::createSync()
{
    return new Sync;
}

std::string ContextGL3::shaderDirectory()
{
    // shadersDir from the resources with "OGL" appended, or empty when there are no resources.
    return _resources != nullptr ? _resources->shadersDir + "OGL" : std::string{};
}

void ContextGL3::unbindTexture(unsigned unit)
{
    // Units past kTextureUnits are neither tracked nor unbound.
    if (unit >= kTextureUnits)
        return;
    // The texture recorded there may have been destroyed since (a data set
    // pruned, a renderer gone): unbind by target, never through it.
    TextureUnit& slot = textureUnits[unit];
    // Only a recorded binding costs GL calls. Both targets are cleared because the slot does not
    // record which one the texture used, and the unit is left active afterwards.
    if (slot.bound) {
        activeTexture(unit);
        glBindTexture(GL_TEXTURE_1D, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    slot = {};
}

void ContextGL3::bindTexture(unsigned unit, OGL::Texture* texture)
{
    if (texture == nullptr) {
        unbindTexture(unit);
        return;
    }
    activeTexture(unit);
    texture->bind();
    // A unit past kTextureUnits is still bound in GL but not recorded, so unbindTexture never
    // clears it.
    if (unit < kTextureUnits)
        textureUnits[unit] = {true, texture};
}

void ContextGL3::setPolygonMode(int face, int mode)
{
    static const GLenum faces[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};
    // Codes 0 to 2 mean front, back and both faces; any other value is passed through as a GL
    // constant.
    GLenum glFace = face >= 0 && face < 3 ? faces[face] : static_cast<GLenum>(face);
    // GL_FILL, GL_LINE and GL_POINT are consecutive descending constants, so mode 0 gives fill, 1
    // gives line and 2 gives point.
    glPolygonMode(glFace, static_cast<GLenum>(GL_FILL - mode));
    // Only a mode set for both faces is remembered in polygonMode.
    if (face == 2)
        polygonMode = mode;
}

void ContextGL3::setCapability(unsigned capability, bool enable)
{
    // Starts as GL_BLEND, so any capability code not listed below toggles blending.
    GLenum cap = GL_BLEND;
    switch (capability) {
    case FaceCulling:
        cap = GL_CULL_FACE;
        break;
    case DepthTest:
        cap = GL_DEPTH_TEST;
        break;
    case RasterizerDiscard:
        cap = GL_RASTERIZER_DISCARD;
        break;
    case StencilTest:
        cap = GL_STENCIL_TEST;
        break;
    case DebugOutput:
        cap = GL_DEBUG_OUTPUT;
        break;
    default:
        break;
    }
    if (enable)
        glEnable(cap);
    else
        glDisable(cap);
}

void ContextGL3::setViewport(const int rect[4])
{
    glViewport(rect[0], rect[1], rect[2], rect[3]);
}

std::array<int, 4> ContextGL3::getViewport()
{
    // Holds x, y, width and height, in that order.
    GLint rect[4] = {};
    glGetIntegerv(GL_VIEWPORT, rect);
    return {rect[0], rect[1], rect[2], rect[3]};
}

void ContextGL3::setClearColor(const float rgba[4])
{
    glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void ContextGL3::clear(unsigned bits)
{
    // Each of the layer's clear bits is translated on its own; with no bits set, the GL mask stays
    // empty.
    GLbitfield mask = 0;
    if (bits & ClearColor)
        mask |= GL_COLOR_BUFFER_BIT;
    if (bits & ClearDepth)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (bits & ClearStencil)
        mask |= GL_STENCIL_BUFFER_BIT;
    glClear(mask);
}

void ContextGL3::setDepthMask(bool enable)
{
    glDepthMask(enable ? GL_TRUE : GL_FALSE);
}

void ContextGL3::setColorMask(bool r, bool g, bool b, bool a)
{
    glColorMask(r ? GL_TRUE : GL_FALSE, g ? GL_TRUE : GL_FALSE, b ? GL_TRUE : GL_FALSE, a ? GL_TRUE : GL_FALSE);
}

void ContextGL3::setBlendFunc(int source, int destination)
{
    static const GLenum factors[] = {GL_ONE, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    // Codes 0 to 3 index the factor table, so 2 gives GL_SRC_ALPHA; any other value is taken as a
    // GL constant.
    auto factor = [](int value) {
        return value >= 0 && value < 4 ? factors[value] : static_cast<GLenum>(value);
    };
    glBlendFunc(factor(source), factor(destination));
}

void ContextGL3::setStencilFunc(int function, int reference, unsigned mask)
{
    // In table order, 0 is GL_ALWAYS and 7 is GL_NEVER; reference and mask go to GL unchanged.
    static const GLenum functions[8] = {GL_ALWAYS, GL_EQUAL, GL_NOTEQUAL, GL_LESS,
                                        GL_LEQUAL, GL_GREATER, GL_GEQUAL, GL_NEVER};
    glStencilFunc(fromTable(functions, function), reference, mask);
}

void ContextGL3::setStencilMask(bool writable)
{
    // 255 allows writes to the low eight stencil bits, and 0 blocks them all.
    glStencilMask(writable ? 255 : 0);
}

void ContextGL3::setStencilOp(int stencilFail, int depthFail, int depthPass)
{
    // Code 0 is GL_ZERO and code 1 is GL_KEEP, not the other way round.
    static const GLenum operations[8] = {GL_ZERO, GL_KEEP,      GL_REPLACE,   GL_INCR,
                                         GL_INCR_WRAP, GL_DECR, GL_DECR_WRAP, GL_INVERT};
    glStencilOp(fromTable(operations, stencilFail), fromTable(operations, depthFail),
                fromTable(operations, depthPass));
}

const RendererResources* ContextGL3::resources()
{
    return _resources;
}

int ContextGL3::getInteger(int which)
{
    // Code 0 reads the maximum texture size and 1 the sample count of the bound draw framebuffer;
    // any other code returns -1.
    GLint value = -1;
    if (which == 0)
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    else if (which == 1)
        glGetIntegerv(GL_SAMPLES, &value);
    return value;
}

void ContextGL3::activeTexture(unsigned unit)
{
    // Units count up from GL_TEXTURE0, so unit 3 selects GL_TEXTURE3.
    glActiveTexture(GL_TEXTURE0 + unit);
}

} // namespace OGL3
