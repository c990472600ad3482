#pragma once

#include <glm/vec3.hpp>

namespace OGL {
class Context;
}

// Anything a scene node draws. The renderer of the pass has bound its program
// and set its uniforms before it asks the entity to draw.
class Renderable2 {
public:
    virtual void draw(OGL::Context* context) = 0;
    virtual ~Renderable2() = default;
    virtual void drawForPicking(OGL::Context* context) = 0;
    virtual void moveTo(const glm::vec3& /*position*/) {}
};
