#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

// Geometry of outlines on the unit sphere: points are unit vectors and edges
// are great-circle arcs.

// Whether the arcs a-b and c-d cross strictly inside both; arcs that only share
// an end, or lie on one great circle, do not cross.
bool segmentsIntersect(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d);

// Ear clipping of a closed outline into triangles (indices into points, three
// per triangle, counter-clockwise seen from outside). False when the outline
// has fewer than 3 points or no ear can be found; triangles then keeps what was
// found so far.
bool tessellateSphericalPolygon(const std::vector<glm::vec3>& points, std::vector<uint32_t>& triangles);

// Splits the triangles until no edge spans more than 4 degrees, so that the
// flat triangles hug the sphere. Triangles sharing an edge share its midpoint.
void resampleOnSphere(const std::vector<glm::vec3>& points, const std::vector<uint32_t>& triangles,
                      std::vector<glm::vec3>& vertices, std::vector<uint32_t>& indices);

// The nearer intersection of the ray origin + t dir (t > 0) with the unit
// sphere; false when the ray misses it or the sphere lies behind.
bool intersectUnitSphere(const glm::vec3& origin, const glm::vec3& dir, glm::vec3& hit);

// Ground metres covered by one pixel at the globe point frame x (1, 0, 0).
float metersPerPixel(const glm::mat4& projectionView, const glm::mat4& frame, int width, int height);
