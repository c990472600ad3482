#pragma once

#include <glm/mat4x4.hpp>

namespace OGL {
class Context;
}
class Pickable;

// The renderer of one data kind in the raw pass: values and positions written
// for read-back by the extractions.
class IRawRenderer {
public:
    virtual ~IRawRenderer() = default;
    virtual void init(OGL::Context* context) = 0;
    virtual void bind(OGL::Context* context, const glm::mat4* mvp) = 0;
    virtual void draw(OGL::Context* context, Pickable* entity) = 0;
};
