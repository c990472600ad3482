#pragma once

#include "globe/Pickable.h"

#include <glm/vec3.hpp>

#include <vector>

namespace OGL {
class Buffer;
class DrawMode;
class VertexArrayObject;
}
class PickingTarget;
class PolylineAnchor;

// A user polyline, or the outline of a user polygon under edition (closed):
// its vertices are points of the unit sphere joined by great-circle arcs.
// PolylineColor and PolylinePicking draw it arc by arc: they bind its vertex
// array, give each arc's end points to the program ("p0", "p1") and call draw,
// which draws one arc. Its vertex handles (PolylineAnchor) are drawn by the
// scene's anchor node while it is under edition.
class EditablePolyline : public Pickable {
public:
    // Vertices along one arc.
    static constexpr int kArcVertices = 20;

    EditablePolyline(const Vorlanex::RenderableId& renderableId, uint64_t pickFlags);
    // Gives the GL names back (GL context current) and destroys the handles.
    ~EditablePolyline() override;

    // Builds the arc geometry: kArcVertices parameters t = i / 19 from p0 to
    // p1 (attribute 0), each twice, once on either edge of a band of the
    // renderer's thickness (attribute 1: -1 or 1), as a triangle strip.
    void init(OGL::Context* context, PickingTarget* target);
    // One arc; the renderer has bound the vertex array and set the end points.
    void draw(OGL::Context* context) override;
    // Picked through PolylinePicking, which draws it arc by arc.
    void drawForPicking(OGL::Context* context) override;
    // Destroys every handle (their picking ids go with them).
    void destroyHandles();

    std::vector<glm::vec3> points;
    std::vector<PolylineAnchor*> handles; // owned, one per vertex once created
    OGL::Buffer* parameterBuffer = nullptr;       // owned
    OGL::VertexArrayObject* vertexArray = nullptr; // owned
    OGL::DrawMode* drawMode = nullptr;            // owned
    PickingTarget* pickingTarget = nullptr;       // not owned
    bool closed = false; // an arc also joins the last vertex to the first
};

// Gives polyline the vertices (which may be its own) and one handle per
// vertex, each with a picking id from the polyline's picking target. Handles
// that exist are left alone: destroy them first.
void createAnchors(EditablePolyline& polyline, const std::vector<glm::vec3>& vertices);
