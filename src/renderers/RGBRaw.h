#pragma once

#include "renderers/RawImpl.h"

// A colour image's three physical values in the raw pass.
class RGBRaw : public RawImpl {
public:
    void init(OGL::Context* context) override;
    void bind(OGL::Context* context, const glm::mat4* mvp) override;
    void draw(OGL::Context* context, Pickable* entity) override;

private:
    int _mvpLocation = -1;
};
