#pragma once

#include "renderers/ColorRenderer.h"

// User polylines (EditablePolyline) in the colour pass: one great-circle arc
// per segment, and one more from the last vertex to the first for a closed
// outline, as a band of `thickness` pixels. The colour follows the polyline's
// state and hover: the configuration's colour, cyan when hovered, yellow
// selected, orange selected and hovered, magenta in edition; always at the
// layer's opacity.
class PolylineColor : public ColorRenderer {
public:
    void init(OGL::Context* context) override;
    void bind(OGL::Context* context, const glm::mat4* mvp, const RenderingState* state) override;
    void draw(OGL::Context* context, Pickable* entity) override;

    // Pixels; the scene graph sets it with the trajectories' (keys I and U).
    float thickness = 1.f;

private:
    const RenderingState* _state = nullptr; // of the last bind, not owned
    int _p0Location = -1;
    int _p1Location = -1;
    int _thicknessLocation = -1;
    int _viewportLocation = -1;
};
