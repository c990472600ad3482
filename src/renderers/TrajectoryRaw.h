#pragma once

#include "renderers/RawImpl.h"

// Trajectories in the raw pass: the value of their points in the first channel.
class TrajectoryRaw : public RawImpl {
public:
    void init(OGL::Context* context) override;
    void bind(OGL::Context* context, const glm::mat4* mvp) override;
    void draw(OGL::Context* context, Pickable* entity) override;

    // Line width in pixels; the scene graph sets it on every trajectory renderer at once.
    float thickness = 1.f;

private:
    int _thicknessLocation = -1;
    int _viewportLocation = -1;
    int _mvpLocation = -1;
};
