#pragma once

#include "renderers/ColorRenderer.h"

#include <memory>

namespace OGL {
class Mesh;
}

// The edit handles of a shape being edited: one screen-aligned square per
// vertex, drawn from a quad of its own.
class ScreenQuadColor : public ColorRenderer {
public:
    ScreenQuadColor();
    ~ScreenQuadColor() override;

    void init(OGL::Context* context) override;
    // Does not read the state.
    void bind(OGL::Context* context, const glm::mat4* mvp, const RenderingState* state) override;
    // The entity is a PolylineAnchor: a square at its vertex, in the colour of
    // its state and hover (green, cyan hovered, yellow selected, orange
    // selected and hovered, magenta in edition).
    void draw(OGL::Context* context, Pickable* entity) override;
    // The same square in the anchor's picking colour, for the picking pass.
    void drawPicking(OGL::Context* context, Pickable* entity);

private:
    // The square at the anchor's vertex in that colour.
    void drawQuad(Pickable* entity, const glm::vec4& colour);

    std::unique_ptr<OGL::Mesh> _quad;
};
