#pragma once

#include "renderers/GlobeProgram.h"
#include "renderers/IPickingRenderer.h"
#include "renderers/ProgramHolder.h"

// The earth in the picking pass: no id of its own, but its depth, so that
// nothing behind it is picked.
class GlobePicking : public IPickingRenderer {
public:
    void init(OGL::Context* context) override;
    // The camera comes from the context's transforms; mvp is not read.
    void bind(OGL::Context* context, const glm::mat4* mvp) override;
    void draw(OGL::Context* context, Pickable* entity) override;

private:
    ProgramHolder _program;
    GlobeProgram _globe;
};
