#pragma once

#include <glm/mat4x4.hpp>

namespace OGL {
class Context;
}
class Pickable;

// The renderer of one data kind in the picking pass: ids drawn as colours.
class IPickingRenderer {
public:
    virtual ~IPickingRenderer() = default;
    virtual void init(OGL::Context* context) = 0;
    virtual void bind(OGL::Context* context, const glm::mat4* mvp) = 0;
    virtual void draw(OGL::Context* context, Pickable* entity) = 0;
};
