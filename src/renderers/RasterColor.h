#pragma once

#include "renderers/ColorRenderer.h"

// A raster in the configuration's colour wherever its data is valid.
class RasterColor : public ColorRenderer {
public:
    void init(OGL::Context* context) override;
    void draw(OGL::Context* context, Pickable* entity) override;
};
