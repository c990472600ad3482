#pragma once

#include "renderers/GlobeProgram.h"
#include "renderers/IRenderer.h"
#include "renderers/ProgramHolder.h"

// The earth in the colour pass, whatever the colour mode: its image, ray-cast.
class GlobeRenderer : public IRenderer {
public:
    void init(OGL::Context* context) override;
    // The camera comes from the context's transforms; mvp and state are not read.
    void bind(OGL::Context* context, const glm::mat4* mvp, const RenderingState* state) override;
    void draw(OGL::Context* context, Pickable* entity) override;

private:
    ProgramHolder _program;
    GlobeProgram _globe;
};
