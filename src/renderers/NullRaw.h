#pragma once

#include "renderers/RawImpl.h"

// Stands in for the kinds that take no part in the raw pass: draws nothing.
class NullRaw : public RawImpl {
public:
    void init(OGL::Context* /*context*/) override {}
    void bind(OGL::Context* /*context*/, const glm::mat4* /*mvp*/) override {}
    void draw(OGL::Context* /*context*/, Pickable* /*entity*/) override {}
};
