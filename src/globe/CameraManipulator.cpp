/*
 * Gives a camera manipulator its default behaviour: every input callback reports the event as
 * handled without acting, and setParameter does nothing, leaving real behaviour to the classes
 * that implement the pure virtual members. It also maps a window position onto the unit sphere by
 * unprojecting a ray through the camera's projection and a view-model matrix made of the camera's
 * view and a rotation. Camera changes are forwarded to an optional callback.
 */
#include "globe/CameraManipulator.h"

#include "globe/Camera.h"
#include "globe/SphericalGeometry.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>


bool CameraManipulator::onKey(int, int, int, int)
{
    return true;
}

bool CameraManipulator::onMouseButton(int, int, int)
{
    return true;
}

bool CameraManipulator::onCursorPos(double, double)
{
    return true;
}

bool CameraManipulator::onScroll(double, double)
{
    return true;
}

bool CameraManipulator::onResize(int, int)
{
    return true;
}

void CameraManipulator::setParameter(double) {}

bool CameraManipulator::screenToSphere(const glm::ivec2& viewport, int x, int y, glm::vec3& point,
                                       const glm::mat4& viewModel, const Camera& camera)
{
    if (viewport.x <= 0 || viewport.y <= 0)
        return false;
    // Double precision: with a near plane at 0.0001 the inverse loses
    // kilometres on the ground in floats.
    const glm::dmat4 inverse = glm::inverse(glm::dmat4(camera.projection) * glm::dmat4(viewModel));
    const double ndcX = 2.0 * x / viewport.x - 1.0;
    // Window y grows downwards and NDC y grows upwards, hence viewport.y − y: on an 800-pixel-high
    // viewport, y = 0 gives ndcY = 1 (top) and y = 800 gives −1.
    const double ndcY = 2.0 * (viewport.y - y) / viewport.y - 1.0;
    auto unproject = [&](double depth) {
        glm::dvec4 p = inverse * glm::dvec4(ndcX, ndcY, depth, 1.0);
        return glm::dvec3(p) / p.w;
    };
    // Depth −1 is the near plane and depth 0 a farther point on the same line of sight, so their
    // difference gives the ray's direction in the frame of viewModel.
    const glm::vec3 origin(unproject(-1.0));
    const glm::vec3 dir(glm::normalize(unproject(0.0) - unproject(-1.0)));

    return intersectUnitSphere(origin, dir, point);
}

void CameraManipulator::notifyCameraChanged()
{
    if (cameraChangedCallback)
        cameraChangedCallback();
}

glm::mat4 CameraManipulator::viewModel(const glm::quat& rotation) const
{
    // The rotation is applied first and the view last: model-space points are turned by the
    // orientation before the camera sees them.
    return camera->view * glm::mat4_cast(rotation);
}

bool CameraManipulator::hitUnderCursor(int x, int y, const glm::quat& rotation, glm::vec3& point) const
{
    return screenToSphere(viewport, x, y, point, viewModel(rotation), *camera);
}
