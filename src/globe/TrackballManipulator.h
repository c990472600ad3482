#pragma once

#include "globe/GlobeManipulator.h"

// Turns the globe freely, roll included: the point grabbed at the press
// follows the cursor.
class TrackballManipulator : public GlobeManipulator {
public:
    explicit TrackballManipulator(Camera* viewed);

    bool onMouseButton(int button, int action, int mods) override;
    bool onCursorPos(double x, double y) override;
    bool onScroll(double dx, double dy) override;

    bool isDragging() override;
    void setParameter(double value) override;
    void lookAt(const glm::vec3& point) override;
    void setLonLat(float longitude, float latitude) override;
    void reset() override;
    // Same view centre, north up, no roll.
    void alignNorth() override;
    void applyOrientation() override;

    bool dragging = false; // the current left drag started on the globe
    glm::vec3 startPoint{0.f};
    glm::quat startOrientation{1.f, 0.f, 0.f, 0.f};

private:
    // The model-space point facing the camera.
    glm::vec3 viewCentre() const;

    double _parameter = 0.0;
};
