#pragma once

#include "renderers/GlobeProgram.h"
#include "renderers/RawImpl.h"

// The earth in the raw pass: the point of the sphere under each pixel.
class GlobeRaw : public RawImpl {
public:
    void init(OGL::Context* context) override;
    // The camera comes from the context's transforms; mvp is not read.
    void bind(OGL::Context* context, const glm::mat4* mvp) override;
    void draw(OGL::Context* context, Pickable* entity) override;

private:
    GlobeProgram _globe;
};
