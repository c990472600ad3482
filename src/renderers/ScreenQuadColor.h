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
    void draw(OGL::Context* context, Pickable* entity) override;

private:
    std::unique_ptr<OGL::Mesh> _quad;
};
