#pragma once

#include <glm/vec3.hpp>

// What part of the world the camera sees.
class IWorldVisibility {
public:
    virtual ~IWorldVisibility() = default;
    // point in the globe's model space.
    virtual bool isVisible(const glm::vec3& point) = 0;
    // Recomputes from the camera; after every camera change.
    virtual void update() = 0;
};
