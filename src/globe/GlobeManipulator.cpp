/*
 * Holds the camera and zoom state shared by the globe manipulators. The camera sits on the +X axis
 * at a distance in earth radii, looking at the centre with Z up. The wheel changes that distance
 * in steps bounded strictly by minDistance and maxDistance. Each accepted change re-aims the
 * camera, recomputes the ground resolution and notifies listeners.
 */
#include "globe/GlobeManipulator.h"

#include "globe/Camera.h"
#include "globe/SphericalGeometry.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace {

// Key codes compared as the left and right Control keys.
constexpr int kLeftControl = 341;
constexpr int kRightControl = 345;
// Strict bounds: the limits themselves are refused.
bool distanceAllowed(float d)
{
    return d > GlobeManipulator::minDistance && d < GlobeManipulator::maxDistance;
}

} // namespace

GlobeManipulator::GlobeManipulator(Camera* viewed) : CameraManipulator(viewed)
{
    buttonsDown.fill(false);
}

bool GlobeManipulator::onKey(int key, int, int action, int)
{
    if (key == kLeftControl || key == kRightControl)
        zoomSteps = action == 1 ? 2 : 1;
    return true;
}

void GlobeManipulator::setDistance(float radii)
{
    // An unchanged or out-of-range distance neither moves the camera nor notifies.
    if (radii == distance || !distanceAllowed(radii))
        return;
    distance = radii;
    updateCamera();
    notifyCameraChanged();
}

float GlobeManipulator::getDistance()
{
    return distance;
}

void GlobeManipulator::updateCamera()
{
    camera->lookAt({distance, 0.f, 0.f}, glm::vec3(0.f), {0.f, 0.f, 1.f});
    updateResolution();
}

void GlobeManipulator::zoom(double dy)
{
    // A dy of zero counts as zooming out.
    const float f = static_cast<float>(dy) > 0.f ? 0.2f : -0.25f;
    float d = distance;
    for (int step = 0; step < zoomSteps; ++step) {
        // Moves a fraction of the altitude above the ground; from 3 zooming in gives 2.6, a second
        // step 2.28, and zooming out gives 3.5.
        float next = d - (d - 1.f) * f;
        // Stops at the last allowed distance rather than clamping to the bound.
        if (!distanceAllowed(next))
            break;
        d = next;
    }
    setDistance(d);
}

bool GlobeManipulator::zoomUnderCursor(double dy, glm::vec3& before, glm::vec3& after)
{
    const int x = static_cast<int>(lastCursor.x);
    const int y = static_cast<int>(lastCursor.y);
    // The first hit test runs only when zooming in with the cursor seen; the second runs after the
    // zoom, on the moved camera.
    const bool anchored = dy > 0.0 && cursorSeen && hitUnderCursor(x, y, orientation, before);
    zoom(dy);
    return anchored && hitUnderCursor(x, y, orientation, after);
}

void GlobeManipulator::updateResolution()
{
    resolution = metersPerPixel(camera->projection, camera->view, viewport.x, viewport.y);
}

glm::quat GlobeManipulator::rotationBetween(const glm::vec3& a, const glm::vec3& b)
{
    glm::vec3 from = glm::normalize(a);
    glm::vec3 to = glm::normalize(b);
    float cosine = glm::dot(from, to);
    if (cosine < -0.999999f) {
        // Opposite points: any axis across them works.
        glm::vec3 axis = glm::cross(from, std::abs(from.x) < 0.9f ? glm::vec3(1.f, 0.f, 0.f) : glm::vec3(0.f, 1.f, 0.f));
        axis = glm::normalize(axis);
        // A quaternion with zero scalar part is a half turn about its axis.
        return glm::quat(0.f, axis.x, axis.y, axis.z);
    }
    // s is 2 cos(θ/2), and the cross product's length is sin θ, so dividing by s leaves sin(θ/2)
    // along the axis and the scalar part cos(θ/2).
    float s = std::sqrt((1.f + cosine) * 2.f);
    glm::vec3 v = glm::cross(from, to) / s;
    return glm::quat(s * 0.5f, v.x, v.y, v.z);
}
