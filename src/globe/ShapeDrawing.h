#pragma once

#include "data/RenderableId.h"
#include "renderers/ProgramHolder.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

namespace OGL {
class Buffer;
class Context;
class DrawMode;
class VertexArrayObject;
}

// The shape the user is drawing on the globe: its vertices (points of the unit
// sphere) joined by great-circle arcs, a rubber band from the last vertex to
// the cursor, and red for the segments that band would cross. Finishing it
// into a polygon or a polyline is the facade's (MapMain); the identifiers its
// shapes are filed under come from the local collections.
class ShapeDrawing {
public:
    static constexpr int kArcVertices = 20;

    ShapeDrawing() = default;
    // Gives the GL names back (GL context current).
    ~ShapeDrawing();
    ShapeDrawing(const ShapeDrawing&) = delete;
    ShapeDrawing& operator=(const ShapeDrawing&) = delete;

    // The arc program ("vertex_line_tesselate.vs" + "fragment_uni_color.fs")
    // and the strip of kArcVertices parameters; false when the program cannot
    // be made (the shape is then not drawn).
    bool init(OGL::Context* context);
    void addPoint(const glm::vec3& point);
    // The cursor is over the globe at point: the rubber band follows it and the
    // segments it crosses turn red.
    void followCursor(const glm::vec3& point);
    void clear();
    // The segments in their colours, then the rubber band; over the colour pass.
    void draw(OGL::Context* context);
    // The id of the next polygon or polyline (its template); both templates
    // then move on to the next granule id, shared by both kinds.
    Vorlanex::RenderableId takeShapeId(bool polygon);

    std::vector<glm::vec4> segmentColors; // only grows; entry i colours segment i
    std::vector<glm::vec3> points;
    ProgramHolder program;
    OGL::Buffer* parameterBuffer = nullptr;       // owned
    OGL::VertexArrayObject* vertexArray = nullptr; // owned
    OGL::DrawMode* drawMode = nullptr;            // owned
    glm::vec3 cursorPoint{0.f};
    Vorlanex::RenderableId polylineVariable; // collection level
    Vorlanex::RenderableId polygonVariable;  // collection level
    Vorlanex::RenderableId polylineTemplate; // granule level: the next polyline
    Vorlanex::RenderableId polygonTemplate;  // granule level: the next polygon
    int64_t shapeCounter = 1;

private:
    void drawArc(const glm::vec3& from, const glm::vec3& to, const glm::vec4& colour);

    int _mvpLocation = -1;
    int _colorLocation = -1;
    int _p0Location = -1;
    int _p1Location = -1;
};
