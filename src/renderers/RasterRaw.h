#pragma once

#include "renderers/RawImpl.h"

// A raster's physical values, channel by channel, where its data is valid.
class RasterRaw : public RawImpl {
public:
    void init(OGL::Context* context) override;
    void bind(OGL::Context* context, const glm::mat4* mvp) override;
    void draw(OGL::Context* context, Pickable* entity) override;

private:
    int _mvpLocation = -1;
};
