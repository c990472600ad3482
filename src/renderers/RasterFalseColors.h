#pragma once

#include "renderers/FalseColorsRenderer.h"

// A raster's physical values through the colormap.
class RasterFalseColors : public FalseColorsRenderer {
public:
    void init(OGL::Context* context) override;
    void draw(OGL::Context* context, Pickable* entity) override;
};
