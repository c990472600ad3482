#pragma once

#include "renderers/PickingImpl.h"

// User polygons in the picking pass.
class PolygonPicking : public PickingImpl {
public:
    void init(OGL::Context* context) override;
    void draw(OGL::Context* context, Pickable* entity) override;
};
