/*
 * Lets the globe turn freely, its rotation held as the quaternion orientation, with the camera's
 * model matrix taken from it in applyOrientation. A drag rotates so that the globe point grabbed
 * at the press follows the cursor. Each move is computed from startOrientation and startPoint, not
 * added to the last step, so rounding does not pile up. buttonsDown records which buttons are
 * held, and lastCursor gives the press its position.
 */
#include "globe/TrackballManipulator.h"

#include "globe/Camera.h"
#include "globe/Ellipsoid.h"

#include <glm/geometric.hpp>

TrackballManipulator::TrackballManipulator(Camera* viewed) : GlobeManipulator(viewed)
{
    camera->model = glm::mat4(1.f);
    updateCamera();
}

bool TrackballManipulator::onMouseButton(int button, int action, int)
{
    // Buttons outside buttonsDown are not recorded.
    if (button >= 0 && button < static_cast<int>(buttonsDown.size()))
        buttonsDown[static_cast<size_t>(button)] = action != 0;
    if (button != 0)
        return false;
    if (action == 1) {
        // The press carries no position, so the last cursor position is used; a drag starts only
        // when it hits the globe.
        dragging = hitUnderCursor(static_cast<int>(lastCursor.x), static_cast<int>(lastCursor.y), orientation,
                                  startPoint);
        startOrientation = orientation;
        return true;
    }
    // Listeners are notified once when a drag ends, besides once per move.
    if (dragging) {
        notifyCameraChanged();
        dragging = false;
    }
    return true;
}

bool TrackballManipulator::onCursorPos(double x, double y)
{
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    lastCursor = {static_cast<float>(ix), static_cast<float>(iy)};
    cursorSeen = true;
    // The position is recorded even with no button held, so a later press knows where it happened.
    if (!buttonsDown[0])
        return false;
    glm::vec3 hit;
    if (dragging && hitUnderCursor(ix, iy, startOrientation, hit)) {
        // The turn from the grabbed point to the point now under the cursor, applied to the
        // orientation at the press.
        orientation = startOrientation * rotationBetween(startPoint, hit);
        applyOrientation();
        notifyCameraChanged();
    }
    return true;
}

bool TrackballManipulator::onScroll(double, double dy)
{
    glm::vec3 before;
    glm::vec3 after;
    if (zoomUnderCursor(dy, before, after)) {
        orientation = orientation * rotationBetween(before, after);
        applyOrientation();
        // The zoom reported the new distance; the turn changes what is seen too.
        notifyCameraChanged();
    }
    return true;
}

bool TrackballManipulator::isDragging()
{
    return dragging;
}

void TrackballManipulator::setParameter(double value)
{
    _parameter = value;
}

void TrackballManipulator::lookAt(const glm::vec3& point)
{
    // Turns the globe so that point comes to the view centre.
    orientation = orientation * rotationBetween(glm::normalize(point), viewCentre());
    applyOrientation();
    notifyCameraChanged();
}

void TrackballManipulator::setLonLat(float longitude, float latitude)
{
    // Longitude turns about z and latitude tilts about y, which gives an orientation with no roll.
    orientation = glm::angleAxis(latitude, glm::vec3(0.f, 1.f, 0.f)) * glm::angleAxis(-longitude, glm::vec3(0.f, 0.f, 1.f));
    applyOrientation();
    notifyCameraChanged();
}

void TrackballManipulator::reset()
{
    distance = 3.f;
    zoomSteps = 1;
    orientation = glm::quat(1.f, 0.f, 0.f, 0.f);
    applyOrientation();
    updateCamera();
}

void TrackballManipulator::alignNorth()
{
    // Rebuilding the orientation from the centre's longitude and latitude drops any roll and puts
    // north up.
    glm::vec2 lonLat = cartesianToLonLat(viewCentre());
    setLonLat(lonLat.x, lonLat.y);
}

void TrackballManipulator::applyOrientation()
{
    camera->model = glm::mat4_cast(orientation);
}

glm::vec3 TrackballManipulator::viewCentre() const
{
    // Maps the viewer's +x axis back into globe coordinates, giving the globe point at the centre
    // of the view.
    return glm::inverse(orientation) * glm::vec3(1.f, 0.f, 0.f);
}
