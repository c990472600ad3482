#pragma once

#include <cstdint>

// The values callers pass to the GL layer instead of GL constants. Every
// enumeration is a signed 32-bit value: a value outside the listed ones is
// legal and gets the documented fallback of the back-end.
namespace OGL {

enum class BufferKind : int32_t {
    VertexData = 0,
    Indices = 1,
    CopySource = 2,
    CopyDestination = 3,
    PixelPack = 4,
    PixelUnpack = 5,
};

enum class BufferUsage : int32_t {
    StreamDraw = 0,
    StreamRead = 1,
    StreamCopy = 2,
    StaticDraw = 3,
    StaticRead = 4,
    StaticCopy = 5,
    DynamicDraw = 6,
    DynamicRead = 7,
    DynamicCopy = 8,
};

enum class BufferAccess : int32_t {
    ReadOnly = 0,
    WriteOnly = 1,
    ReadWrite = 2,
};

// The same values as the dataType of an Image.
enum class ComponentType : int32_t {
    UnsignedByte = 1,
    UnsignedShort = 2,
    UnsignedInt = 3,
    Float = 4,
};

enum class WrapMode : int32_t {
    ClampToEdge = 0,
    Repeat = 1,
};

enum class FilterMode : int32_t {
    Nearest = 0,
    Linear = 1,
};

enum class RenderBufferFormat : int32_t {
    Depth16 = 0,
    Stencil8 = 1,
    Depth24Stencil8 = 2,
};

enum class ShaderStage : int32_t {
    Vertex = 0,
    TessControl = 1,
    TessEvaluation = 2,
    Geometry = 3,
    Fragment = 4,
    Compute = 5,
};

enum class Primitive : int32_t {
    Points = 0,
    Lines = 1,
    LineStrip = 2,
    Triangles = 3,
    TriangleStrip = 4,
    TriangleFan = 5,
};

enum class QueryKind : int32_t {
    SamplesPassed = 0,
    AnySamplesPassed = 1,
    AnySamplesPassedConservative = 2,
    PrimitivesGenerated = 3,
    TransformFeedbackPrimitivesWritten = 4,
    TimeElapsed = 5,
};

enum class FeedbackMode : int32_t {
    InterleavedAttributes = 0,
    SeparateAttributes = 1,
};

enum class UniformType : int32_t {
    Float = 0,
    Vec2 = 1,
    Vec3 = 2,
    Vec4 = 3,
    Int = 4,
    IVec2 = 5,
    IVec3 = 6,
    IVec4 = 7,
    UnsignedInt = 8,
    UVec2 = 9,
    UVec3 = 10,
    UVec4 = 11,
    Mat3 = 12,
    Mat4 = 13,
    Sampler1D = 14,
    Sampler2D = 15,
    Sampler3D = 16,
    Other = 17,
};

} // namespace OGL
