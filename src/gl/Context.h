#pragma once

#include "gl/Enums.h"

#include <array>
#include <string>

class ShaderManager;
struct RendererResources;
struct Transforms;

namespace OGL {

class Buffer;
class DrawMode;
class FrameBuffer;
class Program;
class ProgramBindHelper;
class Query;
class RenderBuffer;
class Shader;
class Sync;
class Texture;
class Utils;
class VertexArrayObject;
class VertexAttribArray;
struct VertexAttribSource;

// The back-ends a context can be made for; only OpenGL 3.3 has one.
enum class ContextType : int32_t {
    OpenGL3 = 0,
    OpenGLES2 = 1,
};

// The one way to OpenGL: creates every GL object, holds the GL state the
// system changes, owns the shader catalogue and the current transforms.
// Objects it creates belong to the caller.
class Context {
public:
    static constexpr unsigned kTextureUnits = 8;

    struct TextureUnit {
        bool bound = false;
        // Not owned.
        Texture* texture = nullptr;
    };

    // Capabilities for setCapability; any other value means blending.
    enum Capability : unsigned { FaceCulling = 2, DepthTest = 4, RasterizerDiscard = 8, StencilTest = 16,
                                 DebugOutput = 32, Blending = 64 };
    // Bits for clear.
    enum ClearBits : unsigned { ClearColor = 1, ClearDepth = 2, ClearStencil = 4 };

    Context();
    virtual ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Makes the current GL context usable and compiles the shader catalogue;
    // false, with an error line, when that is not possible.
    virtual bool initialize(const RendererResources* resources) = 0;
    // dimensions 0: one-dimensional; any other value: two-dimensional.
    virtual Texture* createTexture(int dimensions) = 0;
    virtual Buffer* createBuffer(BufferKind kind) = 0;
    virtual FrameBuffer* createFrameBuffer() = 0;
    virtual Program* createProgram() = 0;
    virtual Shader* createShader(ShaderStage stage, const std::string& name) = 0;
    virtual RenderBuffer* createRenderBuffer(RenderBufferFormat format) = 0;
    virtual VertexArrayObject* createVertexArrayObject() = 0;
    virtual VertexAttribArray* createVertexAttribArray(unsigned index, int components, Buffer* buffer,
                                                       ComponentType type, int stride, unsigned offset) = 0;
    virtual VertexAttribArray* createVertexAttribArrayFrom(unsigned index, const VertexAttribSource& source,
                                                           int stride, unsigned offset) = 0;
    virtual DrawMode* createDrawMode() = 0;
    virtual Utils* createUtils() = 0;
    virtual ProgramBindHelper* createProgramBindHelper() = 0;
    virtual Query* createQuery() = 0;
    virtual Sync* createSync() = 0;
    // The resources' shader directory followed by "OGL".
    virtual std::string shaderDirectory() = 0;
    virtual void unbindTexture(unsigned unit) = 0;
    // Makes texture the unit's texture; a null texture unbinds the unit.
    virtual void bindTexture(unsigned unit, Texture* texture) = 0;
    // face: 0 front, 1 back, 2 both; mode: 0 fill, 1 line, 2 point.
    virtual void setPolygonMode(int face, int mode) = 0;
    virtual void setCapability(unsigned capability, bool enable) = 0;
    // x, y, width, height.
    virtual void setViewport(const int rect[4]) = 0;
    virtual std::array<int, 4> getViewport() = 0;
    virtual void setClearColor(const float rgba[4]) = 0;
    virtual void clear(unsigned bits) = 0;
    virtual void setDepthMask(bool enable) = 0;
    virtual void setColorMask(bool r, bool g, bool b, bool a) = 0;
    // 0 one, 1 one minus source colour, 2 source alpha, 3 one minus source alpha.
    virtual void setBlendFunc(int source, int destination) = 0;
    // 0 always, 1 equal, 2 not equal, 3 less, 4 less or equal, 5 greater, 6 greater or equal, 7 never.
    virtual void setStencilFunc(int function, int reference, unsigned mask) = 0;
    virtual void setStencilMask(bool writable) = 0;
    // 0 zero, 1 keep, 2 replace, 3 increment, 4 increment wrap, 5 decrement, 6 decrement wrap, 7 invert.
    virtual void setStencilOp(int stencilFail, int depthFail, int depthPass) = 0;
    virtual const RendererResources* resources() = 0;
    // 0: largest texture side; 1: samples of the current frame buffer; else -1.
    virtual int getInteger(int which);
    virtual void activeTexture(unsigned unit) = 0;

    std::array<TextureUnit, kTextureUnits> textureUnits{};
    ShaderManager* shaderManager;
    Transforms* transforms;
    // Metres per pixel at the screen centre, as last measured by the 3-D view.
    float metresPerPixel = 0.0f;
    // The mode setPolygonMode last gave both faces: 0 fill, 1 line, 2 point.
    int polygonMode = 0;

protected:
    const RendererResources* _resources = nullptr;
};

} // namespace OGL
