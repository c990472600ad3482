#pragma once

#include "renderers/PickingImpl.h"

// Rasters and colour images in the picking pass, through their mask: invalid
// pixels are not picked.
class RasterPicking : public PickingImpl {
public:
    void init(OGL::Context* context) override;
    void draw(OGL::Context* context, Pickable* entity) override;
};
