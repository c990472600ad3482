#pragma once

#include "renderers/PickingImpl.h"

// User polylines (EditablePolyline) in the picking pass: every segment's arc
// in the polyline's id colour, as a band a few pixels wider than drawn so
// that a thin line is easy to point at. A closed outline's closing arc is not
// picked.
class PolylinePicking : public PickingImpl {
public:
    // Extra width of the picked band, in pixels.
    static constexpr float kMargin = 4.f;

    void init(OGL::Context* context) override;
    void bind(OGL::Context* context, const glm::mat4* mvp) override;
    void draw(OGL::Context* context, Pickable* entity) override;

    // Pixels, as drawn; the scene graph sets it with PolylineColor's.
    float thickness = 1.f;

private:
    int _p0Location = -1;
    int _p1Location = -1;
    int _thicknessLocation = -1;
    int _viewportLocation = -1;
};
