#pragma once

#include "globe/IWorldVisibility.h"

#include <array>

class Camera;

// The visible part of the globe in model space: four boundary points (in
// clockwise order 0, 2, 1, 3 as seen by the camera) and a plane across the view
// axis near the horizon.
class GlobeVisibility : public IWorldVisibility {
public:
    explicit GlobeVisibility(Camera* viewed) : camera(viewed) {}

    // On the camera's side of the plane.
    bool isVisible(const glm::vec3& point) override;
    void update() override;
    // Inside the spherical quadrilateral through the boundary points.
    bool inside(const glm::vec3& point) const;

    Camera* camera = nullptr; // not owned
    glm::vec3 planeNormal{0.f};
    float planeOffset = 0.f;
    std::array<glm::vec3, 4> boundary{};
    // The globe does not fill the screen: the whole cap facing the camera is in view.
    bool wholeCapInView = false;
};
