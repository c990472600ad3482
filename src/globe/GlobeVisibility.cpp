#include "globe/GlobeVisibility.h"

#include "globe/Camera.h"
#include "globe/SphericalGeometry.h"

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include <cmath>

bool GlobeVisibility::isVisible(const glm::vec3& point)
{
    return glm::dot(planeNormal, point) + planeOffset > 0.f;
}

void GlobeVisibility::update()
{
    const glm::vec3 eye = camera->position();
    const glm::mat3 invModel(glm::inverse(camera->model));
    const glm::vec3* corners = camera->frustum->corners;
    planeNormal = glm::normalize(invModel * eye);

    glm::vec3 hits[4];
    bool filled = true;
    for (int k = 0; k < 4 && filled; ++k) {
        glm::vec3 dir = glm::normalize(corners[k + 4] - corners[k]);
        filled = intersectUnitSphere(eye, dir, hits[k]);
    }

    if (filled) {
        // Top-left, bottom-right, top-right, bottom-left.
        const int order[4] = {0, 3, 1, 2};
        for (int i = 0; i < 4; ++i)
            boundary[i] = invModel * hits[order[i]];
        wholeCapInView = false;
        planeOffset = -glm::dot(planeNormal, boundary[0]);
        return;
    }

    // The horizon as seen from the eye, at theta from the view axis.
    const float theta = std::acos(1.f / glm::length(eye));
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    const glm::mat3 toModel = glm::transpose(glm::mat3(camera->model));
    boundary = {toModel * glm::vec3(c, -s, 0.f), toModel * glm::vec3(c, s, 0.f), toModel * glm::vec3(c, 0.f, s),
                toModel * glm::vec3(c, 0.f, -s)};
    wholeCapInView = true;

    // A plane a little beyond the horizon: through the middle of the arc from
    // the top of the visible globe to the pole above the centre.
    const glm::vec3 top(0.f, 0.f, 1.f);
    glm::vec3 h(0.f);
    intersectUnitSphere(eye, glm::normalize(top - eye), h);
    const glm::vec3 m = glm::normalize((h + top) * 0.5f);
    planeOffset = -glm::dot(planeNormal, invModel * m);
}

bool GlobeVisibility::inside(const glm::vec3& point) const
{
    const glm::vec3& b0 = boundary[0];
    const glm::vec3& b1 = boundary[1];
    const glm::vec3& b2 = boundary[2];
    const glm::vec3& b3 = boundary[3];
    return glm::dot(point, glm::cross(b0, b2)) < 0.f && glm::dot(point, glm::cross(b2, b1)) < 0.f &&
           glm::dot(point, glm::cross(b1, b3)) < 0.f && glm::dot(point, glm::cross(b3, b0)) < 0.f;
}
