#pragma once

#include "renderers/ColorRenderer.h"

// Trajectories and data polylines in one colour, as lines of constant width
// on screen.
class TrajectoryColor : public ColorRenderer {
public:
    void init(OGL::Context* context) override;
    void bind(OGL::Context* context, const glm::mat4* mvp, const RenderingState* state) override;
    void draw(OGL::Context* context, Pickable* entity) override;

    // Line width in pixels; the scene graph sets it on every trajectory renderer at once.
    float thickness = 1.f;

private:
    int _thicknessLocation = -1;
    int _viewportLocation = -1;
};
