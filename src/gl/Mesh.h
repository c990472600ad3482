#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace OGL {

class Buffer;
class DrawMode;
class ProgramBindHelper;
class Texture;
class VertexArrayObject;

// A vertex array with its buffers and draw mode, as MeshBuilder made it. The
// mesh owns its vertex array, buffers and draw mode and destroys them with
// itself (the GL context must be current); the textures and bindings are not
// its own.
class Mesh {
public:
    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    VertexArrayObject* vao = nullptr;
    std::map<uint32_t, Texture*> textures;
    ProgramBindHelper* bindings = nullptr;
    // Positions, texture coordinates, each attribute, indices, in that order.
    std::vector<Buffer*> buffers;
    DrawMode* drawMode = nullptr;
};

} // namespace OGL
