#pragma once

#include "globe/GlobeManipulator.h"

// Keeps north up: the view centre moves in longitude (theta) and latitude
// (minus phi), never past 89.9 degrees.
class ThetaPhiManipulator : public GlobeManipulator {
public:
    explicit ThetaPhiManipulator(Camera* viewed);

    bool onMouseButton(int button, int action, int mods) override;
    bool onCursorPos(double x, double y) override;
    bool onScroll(double dx, double dy) override;

    bool isDragging() override;
    void lookAt(const glm::vec3& point) override;
    // Longitude taken into [-pi, pi], latitude clamped to the poles; non-finite
    // values are ignored.
    void setLonLat(float longitude, float latitude) override;
    void reset() override;
    void alignNorth() override;
    void applyOrientation() override;

    float theta = 0.f; // degrees: longitude of the view centre
    float phi = 0.f;   // degrees: minus the latitude of the view centre
    bool dragging = false;

private:
    // theta into [0, 360), phi within the drag limits.
    void wrapAndClamp();
};
