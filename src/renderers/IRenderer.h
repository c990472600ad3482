#pragma once

#include <glm/mat4x4.hpp>

namespace OGL {
class Context;
}
class Pickable;
struct RenderingState;

// A drawing strategy of the colour pass for one data kind. It keeps no data of
// the entities it draws: bind sets the pass and configuration, draw one entity.
class IRenderer {
public:
    virtual ~IRenderer() = default;
    virtual void init(OGL::Context* context) = 0;
    virtual void bind(OGL::Context* context, const glm::mat4* mvp, const RenderingState* state) = 0;
    virtual void draw(OGL::Context* context, Pickable* entity) = 0;
};
