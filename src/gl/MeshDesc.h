#pragma once

#include "gl/BufferData.h"
#include "gl/Enums.h"

#include <cstdint>
#include <map>
#include <vector>

namespace OGL {

class ProgramBindHelper;
class Texture;

// What MeshBuilder::build turns into a Mesh.
struct MeshDesc {
    struct Attribute {
        uint32_t location = 0;
        BufferData data;
    };

    // Required.
    BufferData positions;
    // Used when its data is not null.
    BufferData texCoords;
    // Used when its data is not null.
    BufferData indices;
    // Extra per-vertex attributes.
    std::vector<Attribute> attributes;
    // Texture unit -> texture, not owned.
    std::map<uint32_t, Texture*> textures;
    // The program that will draw the mesh, or null.
    ProgramBindHelper* bindings = nullptr;
    // 0 draw arrays, 1 draw the indices.
    uint32_t indexed = 0;
    Primitive primitive = Primitive::Triangles;

    void setTexture(Texture* texture, unsigned unit) { textures[unit] = texture; }
};

} // namespace OGL
