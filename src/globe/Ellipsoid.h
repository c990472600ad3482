#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

// The globe's geodetic constants: the earth is the unit sphere.
struct Ellipsoid {
    glm::vec3 radii;
    glm::vec3 radiiSquared;
    glm::vec3 radiiToTheFourth;
    glm::vec3 oneOverRadiiSquared;
};

extern const Ellipsoid ELLIPSOID_RADII;

// Radians in, a point of the unit sphere out.
glm::vec3 lonLatToCartesian(double longitude, double latitude);
// (longitude, latitude) in radians.
glm::vec2 cartesianToLonLat(const glm::vec3& point);
