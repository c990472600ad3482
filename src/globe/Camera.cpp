/*
 * Keeps a camera's view and projection matrices and, after each change to either, recomputes the
 * eight world-space corners of its view volume. lookAt builds a right-handed view from eye, centre
 * and up. setPerspective fixes near, far and field of view, derives the plane half-sizes from the
 * window's aspect and rebuilds the projection. Both then call updateCorners, which reads the
 * half-sizes and distances stored in the shared Frustum, so until setPerspective has run all of
 * them are zero and every corner lands on the eye.
 */
#include "globe/Camera.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

#include <cmath>

namespace {

constexpr float kNear = 0.0001f;
constexpr float kFar = 20.f;
constexpr float kFovDegrees = 45.f;

} // namespace

Camera::Camera() : frustum(std::make_unique<Frustum>()) {}

void Camera::lookAt(const glm::vec3& eye, const glm::vec3& centre, const glm::vec3& up)
{
    view = glm::lookAtRH(eye, centre, up);
    glm::vec3 f = glm::normalize(centre - eye);
    // The side axis is forward × up, so up must not be parallel to centre − eye, or the cross
    // product has zero length.
    glm::vec3 s = glm::normalize(glm::cross(f, up));
    // The third axis is recomputed as side × forward, so it is exactly perpendicular to forward
    // even when the given up was not.
    updateCorners(eye, f, s, glm::cross(s, f));
}

void Camera::setPerspective(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    Frustum& fr = *frustum;
    fr.near = kNear;
    fr.far = kFar;
    fr.aspect = static_cast<float>(width) / static_cast<float>(height);
    fr.fovDegrees = kFovDegrees;
    // Worked numbers: tan(22.5°) ≈ 0.4142, so the near half-height is 0.0001 × 0.4142 ≈ 4.14e-5
    // and the far one 20 × 0.4142 ≈ 8.28; a 1600 × 900 window gives aspect 1.778 and a far
    // half-width of about 14.73.
    fr.tanHalfFov = std::tan(glm::radians(kFovDegrees) * 0.5f);
    fr.nearHalfHeight = kNear * fr.tanHalfFov;
    fr.nearHalfWidth = fr.nearHalfHeight * fr.aspect;
    fr.farHalfHeight = kFar * fr.tanHalfFov;
    fr.farHalfWidth = fr.farHalfHeight * fr.aspect;
    // glm::frustum takes the near-plane rectangle, so this symmetric box is the same 45-degree
    // perspective.
    projection = glm::frustum(-fr.nearHalfWidth, fr.nearHalfWidth, -fr.nearHalfHeight, fr.nearHalfHeight, kNear, kFar);
    // The corners follow the new sizes at once; the view's rows are right, up
    // and minus forward.
    glm::mat3 rotation(view);
    glm::vec3 right(rotation[0][0], rotation[1][0], rotation[2][0]);
    glm::vec3 up(rotation[0][1], rotation[1][1], rotation[2][1]);
    glm::vec3 back(rotation[0][2], rotation[1][2], rotation[2][2]);
    // The eye is read back from the current view, so the corners keep the placement of the last
    // lookAt and only their sizes change.
    updateCorners(position(), -back, right, up);
}

glm::vec3 Camera::position() const
{
    glm::mat3 rotation(view);
    // The view maps p to R·(p − eye), so its translation column is −R·eye; the transposed rotation
    // undoes R and gives the eye back, which holds while the view carries no scale, as lookAt
    // builds it.
    return -(glm::transpose(rotation) * glm::vec3(view[3]));
}

void Camera::updateCorners(const glm::vec3& eye, const glm::vec3& forward, const glm::vec3& right, const glm::vec3& up)
{
    Frustum& fr = *frustum;
    const float halfWidths[2] = {fr.nearHalfWidth, fr.farHalfWidth};
    const float halfHeights[2] = {fr.nearHalfHeight, fr.farHalfHeight};
    const float distances[2] = {fr.near, fr.far};
    for (int plane = 0; plane < 2; ++plane) {
        glm::vec3 centre = eye + distances[plane] * forward;
        glm::vec3 w = halfWidths[plane] * right;
        glm::vec3 h = halfHeights[plane] * up;
        // Plane 0 fills corners 0–3 (near) and plane 1 fills corners 4–7 (far), in the order the
        // Frustum comment gives.
        glm::vec3* corners = fr.corners + plane * 4;
        corners[0] = centre - w + h;
        corners[1] = centre + w + h;
        corners[2] = centre - w - h;
        corners[3] = centre + w - h;
    }
}
