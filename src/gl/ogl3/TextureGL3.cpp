/*
 * Manages a GL 1-D or 2-D texture. allocate picks the GL format from the component type and
 * channel count, sets repeat wrap and linear filtering, defines the storage, and adds its byte
 * size to the MemoryManager texture account; destroy takes that size back. Most calls bind, act
 * and then unbind, leaving no texture bound on the target; setSamplingBound and the apply calls
 * act on whatever texture is bound. The chosen format, type and unpack alignment are kept, so
 * upload, uploadRegion and readBack use the layout set by allocate.
 */
#include "gl/ogl3/TextureGL3.h"

#include "data/Image.h"
#include "gl/MemoryManager.h"
#include "gl/ogl3/EnumTranslation.h"
#include "runtime/Log.h"

namespace OGL3 {

namespace {

const std::string kSource{"OGL3::Texture"};

// The pixel format, internal format and component type passed to GL together.
struct Format {
    GLenum format;
    GLint internalFormat;
    GLenum type;
    // 0: leave the unpack alignment as it is.
    GLint unpackAlignment;
};

// Channel counts other than 2, 3 or 4 give one channel. Float uses 32-bit internal formats; the
// 8-bit cases are unsized except the single-channel R8.
Format formatOf(OGL::ComponentType type, int channels)
{
    if (type == OGL::ComponentType::Float) {
        switch (channels) {
        case 2:
            return {GL_RG, GL_RG32F, GL_FLOAT, 0};
        case 3:
            return {GL_RGB, GL_RGB32F, GL_FLOAT, 0};
        case 4:
            return {GL_RGBA, GL_RGBA32F, GL_FLOAT, 0};
        default:
            return {GL_RED, GL_R32F, GL_FLOAT, 0};
        }
    }
    switch (channels) {
    case 2:
        // A 2-byte pixel makes every row a multiple of 2 bytes, so 2 is always valid.
        return {GL_RG, GL_RG, GL_UNSIGNED_BYTE, 2};
    case 3:
        // RGB rows can be any length, for example width 5 gives 15 bytes, so the alignment must be
        // 1.
        return {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 1};
    case 4:
        return {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4};
    default:
        return {GL_RED, GL_R8, GL_UNSIGNED_BYTE, 1};
    }
}

} // namespace

TextureGL3::~TextureGL3()
{
    destroy();
}

void TextureGL3::create()
{
    if (handle == 0)
        glGenTextures(1, &handle);
}

void TextureGL3::destroy()
{
    if (handle == 0)
        return;
    glDeleteTextures(1, &handle);
    handle = 0;
    MemoryManager::instance().release(MemoryManager::Textures, _accountedBytes);
    _accountedBytes = 0;
    channels = 0;
    componentType = static_cast<OGL::ComponentType>(0);
    width = 0;
    height = 0;
}

void TextureGL3::bind()
{
    glBindTexture(target(), handle);
}

void TextureGL3::unbind()
{
    glBindTexture(target(), 0);
}

void TextureGL3::allocate(const int* sizes, int allocationDimensions, int channelCount, OGL::ComponentType type,
                          const void* data)
{
    if (channelCount < 1 || channelCount > 4) {
        Vorlanex::logMessage(Vorlanex::LogLevel::error, kSource, "Invalid number of channels: {}", channelCount);
        return;
    }
    if (handle == 0) {
        Vorlanex::logMessage(Vorlanex::LogLevel::error, kSource,
                             "Texture object is not created. Please call create function before allocate.");
        return;
    }
    if (type != OGL::ComponentType::UnsignedByte && type != OGL::ComponentType::Float) {
        Vorlanex::logMessage(Vorlanex::LogLevel::error, kSource, "Unsupported texture component type: {}",
                             static_cast<int>(type));
        return;
    }
    // Releases the previous allocation's bytes so that a reallocation is not counted twice.
    if (width != 0) {
        MemoryManager::instance().release(MemoryManager::Textures, _accountedBytes);
        _accountedBytes = 0;
    }

    channels = channelCount;
    componentType = type;
    bind();
    // Every allocation resets sampling to repeat and linear.
    applyWrap(OGL::WrapMode::Repeat);
    applyFilter(OGL::FilterMode::Linear);
    Format chosen = formatOf(type, channels);
    _format = chosen.format;
    _internalFormat = chosen.internalFormat;
    _type = chosen.type;
    _unpackAlignment = chosen.unpackAlignment;
    applyUnpackAlignment();

    if (allocationDimensions == 2) {
        width = sizes[0];
        height = sizes[1];
        glTexImage2D(target(), 0, _internalFormat, width, height, 0, _format, _type, data);
    } else if (allocationDimensions == 1) {
        width = sizes[0];
        height = 0;
        glTexImage1D(target(), 0, _internalFormat, width, 0, _format, _type, data);
    }

    // At least one row, so a 1-D texture counts its width. For example, 256×128 RGBA float gives
    // 4·256·128·4 = 524288 bytes, logged as 0.5 MB.
    int rows = height > 1 ? height : 1;
    _accountedBytes = uint64_t(channels) * uint64_t(width > 0 ? width : 0) * uint64_t(rows) *
                      (type == OGL::ComponentType::UnsignedByte ? 1u : 4u);
    MemoryManager::instance().add(MemoryManager::Textures, _accountedBytes);
    Vorlanex::logMessage(Vorlanex::LogLevel::info, kSource, "texture allocation : {} MB",
                         static_cast<float>(static_cast<double>(_accountedBytes) / 1024.0 / 1024.0));
    unbind();
}

void TextureGL3::allocate1D(int w, int channelCount, OGL::ComponentType type, const void* data)
{
    int sizes[2] = {w, 0};
    allocate(sizes, 1, channelCount, type, data);
}

void TextureGL3::allocate2D(int w, int h, int channelCount, OGL::ComponentType type, const void* data)
{
    int sizes[2] = {w, h};
    allocate(sizes, 2, channelCount, type, data);
}

void TextureGL3::allocateFromImage(const Vorlanex::Image& image)
{
    // The image's dataType is cast directly to ComponentType, so their values must agree.
    allocate2D(static_cast<int>(image.width), static_cast<int>(image.height), static_cast<int>(image.channels),
               static_cast<OGL::ComponentType>(image.dataType), image.data());
}

void TextureGL3::setSampling(OGL::WrapMode wrapMode, OGL::FilterMode filterMode)
{
    bind();
    // Binding is done here because setSamplingBound needs the texture already bound.
    setSamplingBound(wrapMode, filterMode);
    unbind();
}

void TextureGL3::setSamplingBound(OGL::WrapMode wrapMode, OGL::FilterMode filterMode)
{
    applyWrap(wrapMode);
    applyFilter(filterMode);
}

void TextureGL3::setWrap(OGL::WrapMode wrapMode)
{
    bind();
    applyWrap(wrapMode);
    unbind();
}

void TextureGL3::setFilter(OGL::FilterMode filterMode)
{
    bind();
    applyFilter(filterMode);
    unbind();
}

void TextureGL3::applyWrap(OGL::WrapMode wrapMode)
{
    wrap = wrapMode;
    GLint mode = OGL3::wrapMode(wrapMode);
    glTexParameteri(target(), GL_TEXTURE_WRAP_S, mode);
    // A 1-D texture has no T axis.
    if (dimensions == 2)
        glTexParameteri(target(), GL_TEXTURE_WRAP_T, mode);
}

void TextureGL3::applyFilter(OGL::FilterMode filterMode)
{
    filter = filterMode;
    GLint mode = OGL3::filterMode(filterMode);
    glTexParameteri(target(), GL_TEXTURE_MIN_FILTER, mode);
    glTexParameteri(target(), GL_TEXTURE_MAG_FILTER, mode);
}

void TextureGL3::resize(int w, int h)
{
    // Allocates again with the current channels and type and no data, so the contents are lost.
    allocate2D(w, h, channels, componentType, nullptr);
}

bool TextureGL3::isBound()
{
    GLint bound = 0;
    // Checks the binding point that matches this texture's dimensions.
    glGetIntegerv(dimensions == 1 ? GL_TEXTURE_BINDING_1D : GL_TEXTURE_BINDING_2D, &bound);
    return static_cast<GLuint>(bound) == handle;
}

void TextureGL3::applyUnpackAlignment() const
{
    if (_unpackAlignment != 0)
        glPixelStorei(GL_UNPACK_ALIGNMENT, _unpackAlignment);
}

// data must cover the whole texture in the stored format and type.
void TextureGL3::upload(const void* data)
{
    bind();
    applyUnpackAlignment();
    if (dimensions == 2)
        glTexSubImage2D(target(), 0, 0, 0, width, height, _format, _type, data);
    else
        glTexSubImage1D(target(), 0, 0, width, _format, _type, data);
    unbind();
}

void TextureGL3::uploadRegion(int x, int y, int w, int h, const void* data)
{
    bind();
    applyUnpackAlignment();
    // The region is always treated as 2-D.
    glTexSubImage2D(target(), 0, x, y, w, h, _format, _type, data);
    unbind();
}

void TextureGL3::readBack(Vorlanex::Image& image)
{
    if (width <= 0) {
        Vorlanex::logMessage(Vorlanex::LogLevel::error, kSource, "Nothing to read back: the texture is not allocated");
        return;
    }
    unsigned rows = height > 1 ? static_cast<unsigned>(height) : 1u;
    bool isFloat = componentType == OGL::ComponentType::Float;
    image.allocate(static_cast<unsigned>(width), rows, static_cast<unsigned>(channels), isFloat ? 4 : 1, nullptr);
    // If the image could not allocate its buffer, nothing is read.
    if (image.data() == nullptr)
        return;
    image.dataType = static_cast<uint32_t>(componentType);
    image.filled = true;
    bind();
    // Rows are packed tightly to match the image buffer; the pack alignment is then set back to 4,
    // the GL default.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(target(), 0, _format, _type, image.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    unbind();
}

} // namespace OGL3
