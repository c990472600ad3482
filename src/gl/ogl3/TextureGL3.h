#pragma once

#include "gl/Texture.h"

#include <GL/glew.h>

#include <cstdint>

namespace OGL3 {

class TextureGL3 : public OGL::Texture {
public:
    // dimensions 1 or 2.
    explicit TextureGL3(int textureDimensions) : Texture(textureDimensions) {}
    ~TextureGL3() override;

    void create() override;
    // Also takes the bytes out of the memory account and forgets the sizes.
    void destroy() override;
    void bind() override;
    void unbind() override;
    void allocate1D(int w, int channelCount, OGL::ComponentType type, const void* data) override;
    void allocate2D(int w, int h, int channelCount, OGL::ComponentType type, const void* data) override;
    void allocateFromImage(const Vorlanex::Image& image) override;
    void setSampling(OGL::WrapMode wrapMode, OGL::FilterMode filterMode) override;
    void setSamplingBound(OGL::WrapMode wrapMode, OGL::FilterMode filterMode) override;
    void setWrap(OGL::WrapMode wrapMode) override;
    void setFilter(OGL::FilterMode filterMode) override;
    void applyWrap(OGL::WrapMode wrapMode) override;
    void applyFilter(OGL::FilterMode filterMode) override;
    void resize(int w, int h) override;
    bool isBound() override;
    void upload(const void* data) override;
    void uploadRegion(int x, int y, int w, int h, const void* data) override;
    // 1-D textures read back as one row.
    void readBack(Vorlanex::Image& image) override;
    // Only 8-bit and float components have a format; other types are refused.
    void allocate(const int* sizes, int allocationDimensions, int channelCount, OGL::ComponentType type,
                  const void* data) override;

private:
    GLenum target() const { return dimensions == 1 ? GL_TEXTURE_1D : GL_TEXTURE_2D; }
    // 8-bit rows are packed as tightly as their pixel size allows; float rows keep
    // whatever alignment is set, every float row being a multiple of 4 bytes.
    void applyUnpackAlignment() const;

    GLenum _format = GL_RED;
    GLint _internalFormat = GL_R8;
    GLenum _type = GL_UNSIGNED_BYTE;
    GLint _unpackAlignment = 0;
    uint64_t _accountedBytes = 0;
};

} // namespace OGL3
