#pragma once

#include "globe/Pickable.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace OGL {
class Buffer;
class DrawMode;
class VertexArrayObject;
}

// A user polygon: the outline the user placed (points of the unit sphere) and
// its triangles, split until they hug the sphere. PolygonColor and
// PolygonPicking bind their program and call draw.
class EditablePolygon : public Pickable {
public:
    EditablePolygon(const Vorlanex::RenderableId& renderableId, uint64_t pickFlags);
    // Gives the GL names back (GL context current).
    ~EditablePolygon() override;

    // Takes the mesh (vertices as attribute 0, indices as triangles) and the
    // outline, in place of what it held before; state goes back to normal.
    void setGeometry(OGL::Context* context, const std::vector<glm::vec3>& vertices,
                     const std::vector<uint32_t>& indices, const std::vector<glm::vec3>& shapeOutline);
    void draw(OGL::Context* context) override;
    // Depth writes off: a polygon never hides what lies under it from the pick.
    void drawForPicking(OGL::Context* context) override;

    std::vector<glm::vec3> outline;
    std::vector<glm::vec3> meshVertices;
    OGL::Buffer* vertexBuffer = nullptr;           // owned
    OGL::Buffer* indexBuffer = nullptr;            // owned
    OGL::VertexArrayObject* vertexArray = nullptr; // owned
    OGL::DrawMode* drawMode = nullptr;             // owned

private:
    void releaseGeometry();
};
