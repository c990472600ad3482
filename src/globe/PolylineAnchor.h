#pragma once

#include "globe/Pickable.h"

class EditablePolyline;

// The handle of one vertex of a polyline under edition: pickable and
// draggable. It draws nothing itself: the scene's anchor node draws the
// handles of the polyline it points to (ScreenQuadColor), at the vertex.
class PolylineAnchor : public Pickable {
public:
    // Flags 21: pickable, draggable, loaded data.
    PolylineAnchor(EditablePolyline* polyline, int vertex);

    void draw(OGL::Context* context) override;
    void drawForPicking(OGL::Context* context) override;
    // Moves the vertex.
    void moveTo(const glm::vec3& position) override;
    // The vertex, or null when the index lies outside the polyline's points.
    const glm::vec3* vertex() const;

    EditablePolyline* owner = nullptr; // not owned
    int index = 0;
};
