#pragma once

#include "globe/CameraManipulator.h"

#include <array>

// What both globe manipulators share: the camera on the +X axis at a distance
// in earth radii, the wheel zoom and the ground resolution at the view centre.
class GlobeManipulator : public CameraManipulator {
public:
    // The camera stays strictly between these distances from the centre, in
    // earth radii: above the ground, and near enough to see the data.
    static constexpr float minDistance = 1.0001f;
    static constexpr float maxDistance = 9.f;

    // Clears the table of mouse buttons held down.
    explicit GlobeManipulator(Camera* viewed);

    // Control held doubles the zoom steps.
    bool onKey(int key, int scancode, int action, int mods) override;

    // Ignored unless within (1.0001, 9) and different from the current distance.
    void setDistance(float radii) override;
    float getDistance() override;

    virtual void alignNorth() = 0;
    virtual void applyOrientation() = 0;
    // Aims the camera from the current distance and recomputes the resolution.
    virtual void updateCamera();

    float distance = 3.f;
    float resolution = 0.f; // ground metres per pixel at the view centre
    int zoomSteps = 1;

protected:
    // The wheel's change of distance: 20 % of the altitude closer per notch
    // towards the globe, 25 % further away otherwise.
    void zoom(double dy);
    // Zooms; when zooming in with the cursor over the globe, true with the
    // globe point under the cursor before the zoom and the one under it after.
    // The first is taken from the view as it is now, so that a camera moved
    // since the cursor last did (a key, a command) zooms where the cursor is.
    bool zoomUnderCursor(double dy, glm::vec3& before, glm::vec3& after);
    void updateResolution();
    // Shortest-arc rotation taking a onto b, a half turn for opposite ones.
    static glm::quat rotationBetween(const glm::vec3& a, const glm::vec3& b);

    // Buttons 0 to 7 held down, shared by every manipulator.
    static inline std::array<bool, 8> buttonsDown{};
};
