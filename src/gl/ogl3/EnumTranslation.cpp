/*
 * Maps the layer's enumerations to GL constants, mostly by using the enum value as an index into a
 * table, so each table's order must match its enumeration. An out-of-range value takes a fixed
 * fallback: lookup returns it silently, and checkedLookup logs an error first. componentType,
 * wrapMode, filterMode and feedbackMode compare values instead of using tables. uniformType maps
 * the other way, from a GL type to the layer's type.
 */
#include "gl/ogl3/EnumTranslation.h"

#include "runtime/Log.h"

namespace OGL3 {

namespace {

const std::string kSource{"EnumTranslation"};

template <size_t N>
GLenum lookup(const GLenum (&table)[N], int32_t value, GLenum fallback)
{
    // Negative values are rejected before the unsigned compare, so -1 gives the fallback and never
    // becomes a huge index.
    return value >= 0 && static_cast<size_t>(value) < N ? table[value] : fallback;
}

// A value outside the table is reported before the fallback is used.
template <size_t N>
GLenum checkedLookup(const GLenum (&table)[N], int32_t value, GLenum fallback, const char* enumeration)
{
    // Uses the same range test as lookup, but names the enumeration so that a bad value shows in
    // the log.
    if (value < 0 || static_cast<size_t>(value) >= N) {
        Vorlanex::logMessage(Vorlanex::LogLevel::error, kSource, "Provided {} enum value not supported",
                             std::string(enumeration));
        return fallback;
    }
    return table[value];
}

} // namespace

GLenum bufferTarget(OGL::BufferKind kind)
{
    // The index is the kind: 0 is the array buffer, 1 the element array and so on up to 5, pixel
    // unpack; any other value silently gives GL_ARRAY_BUFFER.
    static const GLenum table[] = {GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_COPY_READ_BUFFER,
                                   GL_COPY_WRITE_BUFFER, GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER};
    return lookup(table, static_cast<int32_t>(kind), GL_ARRAY_BUFFER);
}

GLenum bufferUsage(OGL::BufferUsage usage)
{
    // Three rows of stream, static and dynamic, each as draw, read and copy, so usage 3 gives
    // GL_STATIC_DRAW.
    static const GLenum table[] = {GL_STREAM_DRAW, GL_STREAM_READ, GL_STREAM_COPY,
                                   GL_STATIC_DRAW, GL_STATIC_READ, GL_STATIC_COPY,
                                   GL_DYNAMIC_DRAW, GL_DYNAMIC_READ, GL_DYNAMIC_COPY};
    return checkedLookup(table, static_cast<int32_t>(usage), GL_STATIC_READ, "BufferUsage");
}

GLenum bufferAccess(OGL::BufferAccess access)
{
    static const GLenum table[] = {GL_READ_ONLY, GL_WRITE_ONLY, GL_READ_WRITE};
    return checkedLookup(table, static_cast<int32_t>(access), GL_READ_ONLY, "BufferAccess");
}

GLenum componentType(OGL::ComponentType type)
{
    switch (type) {
    case OGL::ComponentType::UnsignedShort:
        return GL_UNSIGNED_SHORT;
    case OGL::ComponentType::UnsignedInt:
        return GL_UNSIGNED_INT;
    case OGL::ComponentType::Float:
        return GL_FLOAT;
    default:
        return GL_UNSIGNED_BYTE;
    }
}

GLint wrapMode(OGL::WrapMode wrap)
{
    // Every mode but Repeat clamps to the edge.
    return wrap == OGL::WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
}

GLint filterMode(OGL::FilterMode filter)
{
    // Every filter but Nearest is linear, with no mipmap filtering.
    return filter == OGL::FilterMode::Nearest ? GL_NEAREST : GL_LINEAR;
}

GLenum renderBufferFormat(OGL::RenderBufferFormat format)
{
    static const GLenum table[] = {GL_DEPTH_COMPONENT16, GL_STENCIL_INDEX8, GL_DEPTH24_STENCIL8};
    // Unknown formats silently fall back to combined 24-bit depth and 8-bit stencil.
    return lookup(table, static_cast<int32_t>(format), GL_DEPTH24_STENCIL8);
}

GLenum shaderStage(OGL::ShaderStage stage)
{
    // The order matches the extensions in ContextGL3's stageOf, which produces these indices from
    // file names.
    static const GLenum table[] = {GL_VERTEX_SHADER,   GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                                   GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER,     GL_COMPUTE_SHADER};
    return lookup(table, static_cast<int32_t>(stage), GL_VERTEX_SHADER);
}

GLenum primitive(OGL::Primitive primitive)
{
    static const GLenum table[] = {GL_POINTS,    GL_LINES,          GL_LINE_STRIP,
                                   GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
    // Unknown primitives silently draw triangles.
    return lookup(table, static_cast<int32_t>(primitive), GL_TRIANGLES);
}

GLenum queryKind(OGL::QueryKind kind)
{
    // Index 5 measures elapsed time; the other kinds count samples or primitives.
    static const GLenum table[] = {GL_SAMPLES_PASSED,
                                   GL_ANY_SAMPLES_PASSED,
                                   GL_ANY_SAMPLES_PASSED_CONSERVATIVE,
                                   GL_PRIMITIVES_GENERATED,
                                   GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN,
                                   GL_TIME_ELAPSED};
    return checkedLookup(table, static_cast<int32_t>(kind), GL_SAMPLES_PASSED, "QueryKind");
}

GLenum feedbackMode(OGL::FeedbackMode mode)
{
    return mode == OGL::FeedbackMode::SeparateAttributes ? GL_SEPARATE_ATTRIBS : GL_INTERLEAVED_ATTRIBS;
}

OGL::UniformType uniformType(GLenum type)
{
    using OGL::UniformType;
    // Only the listed float, int and unsigned scalar and vector types, 3x3 and 4x4 float matrices,
    // and 1D, 2D and 3D float samplers are told apart. Booleans, doubles, 2x2 matrices and integer
    // samplers all become Other.
    switch (type) {
    case GL_FLOAT:
        return UniformType::Float;
    case GL_FLOAT_VEC2:
        return UniformType::Vec2;
    case GL_FLOAT_VEC3:
        return UniformType::Vec3;
    case GL_FLOAT_VEC4:
        return UniformType::Vec4;
    case GL_INT:
        return UniformType::Int;
    case GL_INT_VEC2:
        return UniformType::IVec2;
    case GL_INT_VEC3:
        return UniformType::IVec3;
    case GL_INT_VEC4:
        return UniformType::IVec4;
    case GL_UNSIGNED_INT:
        return UniformType::UnsignedInt;
    case GL_UNSIGNED_INT_VEC2:
        return UniformType::UVec2;
    case GL_UNSIGNED_INT_VEC3:
        return UniformType::UVec3;
    case GL_UNSIGNED_INT_VEC4:
        return UniformType::UVec4;
    case GL_FLOAT_MAT3:
        return UniformType::Mat3;
    case GL_FLOAT_MAT4:
        return UniformType::Mat4;
    case GL_SAMPLER_1D:
        return UniformType::Sampler1D;
    case GL_SAMPLER_2D:
        return UniformType::Sampler2D;
    case GL_SAMPLER_3D:
        return UniformType::Sampler3D;
    default:
        return UniformType::Other;
    }
}

} // namespace OGL3
