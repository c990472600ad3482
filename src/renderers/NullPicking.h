#pragma once

#include "renderers/IPickingRenderer.h"

// Stands in for the kinds that are never picked: draws nothing.
class NullPicking : public IPickingRenderer {
public:
    void init(OGL::Context* /*context*/) override {}
    void bind(OGL::Context* /*context*/, const glm::mat4* /*mvp*/) override {}
    void draw(OGL::Context* /*context*/, Pickable* /*entity*/) override {}
};
