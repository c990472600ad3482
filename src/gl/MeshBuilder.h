#pragma once

namespace OGL {

class Context;
class Mesh;
struct MeshDesc;

class MeshBuilder {
public:
    // A ready mesh, owned by the caller; null when the description has no positions.
    static Mesh* build(const MeshDesc& desc, Context* context);
};

} // namespace OGL
