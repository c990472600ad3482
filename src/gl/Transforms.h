#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

// The camera matrices of the pass being drawn, filled by the scene before each
// pass and read by the renderers.
struct Transforms {
    glm::mat4 model{1.0f};
    glm::mat4 inverseModel{1.0f};
    glm::mat4 view{1.0f};
    glm::mat4 inverseView{1.0f};
    glm::mat4 projection{1.0f};
    glm::mat4 inverseProjection{1.0f};
    glm::mat4 modelViewProjection{1.0f};
    glm::mat4 inverseModelViewProjection{1.0f};
    // The camera position in world space.
    glm::vec3 eye{0.0f};
};
