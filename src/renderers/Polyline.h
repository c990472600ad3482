#pragma once

#include "globe/Pickable.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <map>
#include <vector>

namespace OGL {
class Buffer;
class DrawMode;
class VertexArrayObject;
}

// A data polyline (a trajectory, a line pushed as data) as a line of constant
// width on screen, drawn by the trajectory renderers. Its points are
// (longitude, latitude) in radians; a segment whose larger step exceeds 5
// degrees follows its great circle in equal parts. Each point becomes four
// vertices (two at either end), each with the point before and after it and a
// side code, from which the trajectory programs place it on screen:
//   attribute 0: the vertex's point (positions from byte 48)
//   attribute 1: the point before (from byte 0)
//   attribute 2: the point after (from byte 96)
//   attribute 3: side code: x -1 starts a segment, 1 ends it; the sign of y
//                is the side, its size 1 the first cap, 2 a joint, 3 the last cap
//   attribute 4: the point's value
// Main thread only (GL objects).
class Polyline : public Pickable {
public:
    // The four buffers are made through context; flags 17 for data (pickable, loaded data).
    Polyline(const Vorlanex::RenderableId& renderableId, uint64_t pickFlags, OGL::Context* owner);
    // Gives the GL names back (GL context current).
    ~Polyline() override;

    // Builds, or builds again, the mesh from points, values and valid.
    void buildGeometry();
    // The mesh, when it has a segment; the renderer has set program and uniforms.
    void draw(OGL::Context* context) override;
    void drawForPicking(OGL::Context* context) override;

    std::vector<glm::dvec2> points;
    uint32_t indexCount = 0;
    // Values per point; the mesh uses the first list (the scene graph files it under 0).
    std::map<int32_t, std::vector<float>> values;
    // Validity per point; empty means every point is valid. A segment is
    // drawn when its first point is valid and, but for the last segment, its
    // second point too.
    std::vector<bool> valid;
    OGL::Buffer* positionBuffer = nullptr;
    OGL::Buffer* sideBuffer = nullptr;
    OGL::Buffer* indexBuffer = nullptr;
    OGL::Buffer* valueBuffer = nullptr;
    OGL::VertexArrayObject* vertexArray = nullptr;
    OGL::Context* context = nullptr;
    OGL::DrawMode* drawMode = nullptr;
};
