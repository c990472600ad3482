#pragma once

#include "renderers/ColorRenderer.h"

// User polygons: the configuration's colour, or the colour of the polygon's
// selection, edition and hover.
class PolygonColor : public ColorRenderer {
public:
    void init(OGL::Context* context) override;
    // Keeps state for the draws that follow; it must outlive them.
    void bind(OGL::Context* context, const glm::mat4* mvp, const RenderingState* state) override;
    void draw(OGL::Context* context, Pickable* entity) override;

private:
    const RenderingState* _state = nullptr; // not owned
};
