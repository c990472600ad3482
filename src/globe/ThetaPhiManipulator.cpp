/*
 * Keeps north up by deriving the camera's model matrix from two angles only: a rotation about z by
 * minus theta, then about y by minus phi. Each input handler changes theta or phi, then calls
 * wrapAndClamp and applyOrientation, which rebuilds the model matrix and orientation and notifies
 * listeners. A drag turns pixels into degrees through resolution, in metres per pixel. Scrolling
 * shifts the angles by the zoom's change in longitude and latitude.
 */
#include "globe/ThetaPhiManipulator.h"

#include "globe/Camera.h"
#include "globe/Ellipsoid.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kEarthCircumference = 40076000.0; // metres
constexpr double kHalfCircumference = 20038000.0;
constexpr float kMaxPhi = 89.9f;
constexpr float kDegrees = 57.29578f;
constexpr double kPi = 3.14159265358979323846;

} // namespace

ThetaPhiManipulator::ThetaPhiManipulator(Camera* viewed) : GlobeManipulator(viewed)
{
    // The camera sits 3 units out on +x, looks at the centre and has z up, so theta and phi turn
    // the globe under a fixed camera.
    camera->lookAt({3.f, 0.f, 0.f}, glm::vec3(0.f), {0.f, 0.f, 1.f});
    updateResolution();
}

bool ThetaPhiManipulator::onMouseButton(int button, int action, int)
{
    if (button != 0)
        return false;
    dragging = action == 1;
    return true;
}

bool ThetaPhiManipulator::onCursorPos(double x, double y)
{
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    if (dragging) {
        // The resolution is unknown until the viewport has a size.
        if (!std::isfinite(resolution) || resolution <= 0.f)
            updateResolution();
        if (std::isfinite(resolution) && resolution > 0.f) {
            // Off the globe a drag uses half the circumference for both axes.
            double circumference = kHalfCircumference;
            glm::vec3 hit;
            if (hitUnderCursor(ix, iy, orientation, hit))
                circumference = std::max(std::cos(static_cast<double>(cartesianToLonLat(hit).y)), 0.001) *
                                kEarthCircumference;
            // Dragging right lowers theta; at the equator, with 1000 metres per pixel, a 100 pixel
            // drag turns about 0.9 degrees.
            theta = static_cast<float>(theta + (lastCursor.x - x) * resolution * 360.0 / circumference);
            phi = static_cast<float>(phi + (lastCursor.y - y) * resolution * 360.0 / kEarthCircumference);
            wrapAndClamp();
            applyOrientation();
        }
    }
    lastCursor = {static_cast<float>(ix), static_cast<float>(iy)};
    cursorSeen = true;
    return true;
}

bool ThetaPhiManipulator::onScroll(double, double dy)
{
    glm::vec3 pointBefore;
    glm::vec3 pointAfter;
    if (zoomUnderCursor(dy, pointBefore, pointAfter)) {
        glm::vec2 before = cartesianToLonLat(pointBefore);
        glm::vec2 after = cartesianToLonLat(pointAfter);
        // The angles move by the zoom's change in longitude and latitude, so that the point under
        // the cursor stays under it.
        theta -= (after.x - before.x) * kDegrees;
        phi += (after.y - before.y) * kDegrees;
        wrapAndClamp();
        applyOrientation();
    }
    return true;
}

bool ThetaPhiManipulator::isDragging()
{
    return true;
}

void ThetaPhiManipulator::lookAt(const glm::vec3& point)
{
    glm::vec2 lonLat = cartesianToLonLat(point);
    // Converts radians to degrees; phi holds minus the latitude.
    theta = static_cast<float>(lonLat.x * 57.29577951308232);
    phi = static_cast<float>(-lonLat.y * 57.29577951308232);
    applyOrientation();
}

void ThetaPhiManipulator::setLonLat(float longitude, float latitude)
{
    if (!std::isfinite(longitude) || !std::isfinite(latitude))
        return;
    // std::remainder maps the longitude to [-pi, pi]: 4 radians become about -2.28.
    float lon = static_cast<float>(std::remainder(static_cast<double>(longitude), 2.0 * kPi));
    theta = lon * kDegrees;
    phi = std::clamp(latitude, static_cast<float>(-kPi / 2), static_cast<float>(kPi / 2)) * -kDegrees;
    applyOrientation();
}

// The start view: the centre of the map at the start distance, north up.
void ThetaPhiManipulator::reset()
{
    distance = 3.f;
    zoomSteps = 1;
    theta = 0.f;
    phi = 0.f;
    applyOrientation();
    updateCamera();
}

// Nothing to do, since applyOrientation never rolls the view.
void ThetaPhiManipulator::alignNorth() {}

void ThetaPhiManipulator::applyOrientation()
{
    // 0.017453292 converts degrees to radians; phi tilts about y and theta spins about z.
    glm::mat4 m = glm::rotate(glm::mat4(1.f), -phi * 0.017453292f, glm::vec3(0.f, 1.f, 0.f));
    m = glm::rotate(m, -theta * 0.017453292f, glm::vec3(0.f, 0.f, 1.f));
    orientation = glm::quat_cast(m);
    camera->model = m;
    notifyCameraChanged();
}

void ThetaPhiManipulator::wrapAndClamp()
{
    // fmod keeps the sign, so -30 stays -30 and then becomes 330.
    theta = std::fmod(theta, 360.f);
    if (theta < 0.f)
        theta += 360.f;
    if (theta >= 360.f) // a tiny negative value rounds up to 360
        theta = 0.f;
    phi = std::clamp(phi, -kMaxPhi, kMaxPhi);
}
