#pragma once

#include "renderers/IRenderer.h"
#include "renderers/ProgramHolder.h"

// A three-channel colour image: each channel's physical values stretched to
// 0..1, then the configuration's range (clamped to 0..1) stretches the contrast.
class RasterRGB : public IRenderer {
public:
    void init(OGL::Context* context) override;
    void bind(OGL::Context* context, const glm::mat4* mvp, const RenderingState* state) override;
    void draw(OGL::Context* context, Pickable* entity) override;

private:
    ProgramHolder _program;
    int _mvpLocation = -1;
    int _rangeMinLocation = -1;
    int _rangeMaxLocation = -1;
    int _alphaLocation = -1;
    int _scaleFactorLocation = -1;
    int _offsetLocation = -1;
    int _multiplicatorLocation = -1;
    int _rangeLocation = -1;
};
