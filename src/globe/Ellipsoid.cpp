/*
 * Converts between geographic angles in radians and points on the globe, whose radii are all one,
 * so a point and its surface normal coincide.
 */
#include "globe/Ellipsoid.h"

#include <glm/geometric.hpp>

#include <cmath>

// Radii, their squares, fourth powers and reciprocal squares are all one, so every scaling below
// leaves a vector unchanged.
const Ellipsoid ELLIPSOID_RADII{glm::vec3(1.f), glm::vec3(1.f), glm::vec3(1.f), glm::vec3(1.f)};

glm::vec3 lonLatToCartesian(double longitude, double latitude)
{
    glm::dvec3 n(std::cos(latitude) * std::cos(longitude), std::cos(latitude) * std::sin(longitude),
                 std::sin(latitude));
    glm::dvec3 k = glm::dvec3(ELLIPSOID_RADII.radiiSquared) * n;
    double gamma = std::sqrt(glm::dot(n, k));
    return glm::vec3(k / gamma);
}

glm::vec2 cartesianToLonLat(const glm::vec3& point)
{
    // Scaling by the reciprocal squared radii gives the surface normal; with unit radii this is
    // simply the normalized point.
    glm::vec3 n = glm::normalize(point * ELLIPSOID_RADII.oneOverRadiiSquared);
    return {std::atan2(n.y, n.x), std::asin(n.z / glm::length(n))};
}
