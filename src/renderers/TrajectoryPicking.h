#pragma once

#include "renderers/PickingImpl.h"

// Trajectories in the picking pass: their own lines, in the id colour, at the
// current line width.
class TrajectoryPicking : public PickingImpl {
public:
    void init(OGL::Context* context) override;
    void bind(OGL::Context* context, const glm::mat4* mvp) override;
    void draw(OGL::Context* context, Pickable* entity) override;

    // Line width in pixels; the scene graph sets it on every trajectory renderer at once.
    float thickness = 1.f;

private:
    int _thicknessLocation = -1;
    int _viewportLocation = -1;
};
