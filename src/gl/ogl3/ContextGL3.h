#pragma once

#include "gl/Context.h"

#include <string>

namespace OGL3 {

// The OpenGL 3.3 core-profile context. It works on the GL context current on
// the calling thread (the window's); initialize must succeed before any other use.
class ContextGL3 : public OGL::Context {
public:
    // The shader catalogue, in compilation order.
    static const char* const kShaderFiles[33];

    // False, with an error line, when no GL context is current, the version is
    // below 3.3, GLEW cannot load the entry points, the shader directory is
    // missing, or a catalogue file cannot be read or compiled.
    bool initialize(const RendererResources* resources) override;
    OGL::Texture* createTexture(int dimensions) override;
    OGL::Buffer* createBuffer(OGL::BufferKind kind) override;
    OGL::FrameBuffer* createFrameBuffer() override;
    OGL::Program* createProgram() override;
    OGL::Shader* createShader(OGL::ShaderStage stage, const std::string& name) override;
    OGL::RenderBuffer* createRenderBuffer(OGL::RenderBufferFormat format) override;
    OGL::VertexArrayObject* createVertexArrayObject() override;
    OGL::VertexAttribArray* createVertexAttribArray(unsigned index, int components, OGL::Buffer* buffer,
                                                    OGL::ComponentType type, int stride, unsigned offset) override;
    OGL::VertexAttribArray* createVertexAttribArrayFrom(unsigned index, const OGL::VertexAttribSource& source,
                                                        int stride, unsigned offset) override;
    OGL::DrawMode* createDrawMode() override;
    OGL::Utils* createUtils() override;
    OGL::ProgramBindHelper* createProgramBindHelper() override;
    OGL::Query* createQuery() override;
    OGL::Sync* createSync() override;
    std::string shaderDirectory() override;
    void unbindTexture(unsigned unit) override;
    void bindTexture(unsigned unit, OGL::Texture* texture) override;
    void setPolygonMode(int face, int mode) override;
    void setCapability(unsigned capability, bool enable) override;
    void setViewport(const int rect[4]) override;
    std::array<int, 4> getViewport() override;
    void setClearColor(const float rgba[4]) override;
    void clear(unsigned bits) override;
    void setDepthMask(bool enable) override;
    void setColorMask(bool r, bool g, bool b, bool a) override;
    void setBlendFunc(int source, int destination) override;
    void setStencilFunc(int function, int reference, unsigned mask) override;
    void setStencilMask(bool writable) override;
    void setStencilOp(int stencilFail, int depthFail, int depthPass) override;
    const RendererResources* resources() override;
    int getInteger(int which) override;
    void activeTexture(unsigned unit) override;

private:
    bool checkVersion();
    bool loadEntryPoints();
    // Compiles every catalogue file; false when one of them could not be used.
    bool compileCatalogue();
};

} // namespace OGL3
