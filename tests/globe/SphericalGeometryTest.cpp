/*
 * Tests the sphere-geometry functions against hand-built cases: arc crossing, ear-clipping
 * tessellation, resampling triangles into meshes whose edges span at most 4 degrees, and the
 * metres-per-pixel estimate. Points are built from degrees through at(). angle measures the arc
 * between points. triple's sign gives a triangle's winding: it is positive when the triangle turns
 * counter-clockwise seen from outside. The resampling tests share expectFineMesh and Square.
 * Square runs resampleOnSphere in its constructor, so its vertices and indices hold the output.
 */
#include "globe/Ellipsoid.h"
#include "globe/SphericalGeometry.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <map>
#include <utility>

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;
// Four degrees in radians, 4 × kDeg, the longest edge a resampled mesh may have.
constexpr float kFourDegrees = 0.06981317f;

glm::vec3 at(double lonDegrees, double latDegrees)
{
    return lonLatToCartesian(lonDegrees * kDeg, latDegrees * kDeg);
}

float angle(const glm::vec3& a, const glm::vec3& b)
{
    // The clamp keeps rounding from pushing the dot product past ±1, where acos would give NaN.
    return std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.f, 1.f));
}

float triple(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c)
{
    // For x, y, z this is 1, and that triangle's normal (1, 1, 1) points outward, so a positive
    // value means outward winding.
    return glm::dot(a, glm::cross(b, c));
}

TEST(SphericalGeometry, ArcsCrossOnlyStrictlyInsideBoth)
{
    const glm::vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    struct Case {
        const char* name;
        glm::vec3 a, b, c, d;
        bool crossing;
    };
    // The first arcs lie on the equator from x to y, while the second ones cross the 45-degree
    // meridian between z = -0.1 and 0.1. Touching at an end and overlapping on one great circle
    // both count as not crossing.
    const Case cases[] = {
        {"crossing", x, y, glm::normalize(glm::vec3(0.7071f, 0.7071f, -0.1f)),
         glm::normalize(glm::vec3(0.7071f, 0.7071f, 0.1f)), true},
        {"crossing, other arc reversed", y, x, glm::normalize(glm::vec3(0.7071f, 0.7071f, 0.1f)),
         glm::normalize(glm::vec3(0.7071f, 0.7071f, -0.1f)), true},
        {"shared end", x, y, y, z, false},
        {"apart", x, y, glm::normalize(glm::vec3(0.7071f, 0.7071f, 0.2f)), z, false},
        {"great circles cross beyond the arcs", x, glm::normalize(glm::vec3(1, 1, 0)), glm::normalize(y + z * 0.1f),
         glm::normalize(y - z * 0.1f), false},
        {"one great circle", x, glm::normalize(x + y), glm::normalize(x + y * 0.5f), y, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(segmentsIntersect(c.a, c.b, c.c, c.d), c.crossing) << c.name;
}

TEST(SphericalGeometry, EarClippingGivesOutwardTrianglesInEitherDirection)
{
    // A convex pentagon and a concave arrow head, each in both directions.
    const std::vector<std::vector<glm::vec3>> outlines = {
        {at(0, 0), at(10, 0), at(12, 8), at(5, 14), at(-2, 8)},
        {at(0, 0), at(10, 5), at(0, 10), at(3, 5)},
    };
    // n points must give n - 2 triangles: 9 indices for the pentagon and 6 for the arrow head,
    // whose notch at (3, 5) makes it concave. Every triangle must wind outward whichever way the
    // outline was given.
    for (size_t o = 0; o < outlines.size(); ++o) {
        for (bool reversed : {false, true}) {
            std::vector<glm::vec3> points = outlines[o];
            if (reversed)
                std::reverse(points.begin(), points.end());
            std::vector<uint32_t> triangles;
            ASSERT_TRUE(tessellateSphericalPolygon(points, triangles)) << o << reversed;
            ASSERT_EQ(triangles.size(), 3 * (points.size() - 2)) << o << reversed;
            for (size_t t = 0; t < triangles.size(); t += 3)
                EXPECT_GT(triple(points[triangles[t]], points[triangles[t + 1]], points[triangles[t + 2]]), 0.f)
                    << o << reversed;
        }
    }
}

TEST(SphericalGeometry, EarClippingRefusesTooFewPoints)
{
    std::vector<uint32_t> triangles;
    EXPECT_FALSE(tessellateSphericalPolygon({}, triangles));
    EXPECT_FALSE(tessellateSphericalPolygon({at(0, 0), at(1, 0)}, triangles));
    // A refusal leaves the output vector empty.
    EXPECT_TRUE(triangles.empty());
}

// Every edge of the output at most 4 degrees, every vertex on the sphere and
// no vertex made twice.
void expectFineMesh(const std::vector<glm::vec3>& vertices, const std::vector<uint32_t>& indices)
{
    ASSERT_FALSE(indices.empty());
    ASSERT_EQ(indices.size() % 3, 0u);
    for (size_t t = 0; t < indices.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
            // The index bound is asserted before the vertex is read, so a bad index stops the
            // check instead of reading out of range.
            ASSERT_LT(indices[t + e], vertices.size());
            EXPECT_LE(angle(vertices[indices[t + e]], vertices[indices[t + (e + 1) % 3]]), kFourDegrees + 1e-6f);
        }
    // The duplicate check compares every pair, quadratic in the vertex count; vertices closer than
    // 1e-5 count as one.
    for (size_t i = 0; i < vertices.size(); ++i) {
        EXPECT_NEAR(glm::length(vertices[i]), 1.f, 1e-5f) << i;
        for (size_t j = i + 1; j < vertices.size(); ++j)
            EXPECT_GT(glm::length(vertices[i] - vertices[j]), 1e-5f) << i << " and " << j;
    }
}

// A square of the given side at the origin, as two triangles.
struct Square {
    explicit Square(double side) : outline{at(0, 0), at(side, 0), at(side, side), at(0, side)}
    {
        resampleOnSphere(outline, triangles, vertices, indices);
    }
    std::vector<glm::vec3> outline;
    // Two triangles fanned from corner 0 across the diagonal.
    std::vector<uint32_t> triangles{0, 1, 2, 0, 2, 3};
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;
};

TEST(SphericalGeometry, ResamplingKeepsSmallTrianglesAsTheyAre)
{
    Square square(2);
    // With 2-degree sides the diagonal is about 2.83 degrees, under 4, so nothing is split and the
    // output equals the input.
    EXPECT_EQ(square.vertices, square.outline);
    EXPECT_EQ(square.indices, square.triangles);
}

TEST(SphericalGeometry, ResamplingSharesMidpointsAndLeavesNoHoles)
{
    Square square(10);
    const std::vector<uint32_t>& indices = square.indices;
    expectFineMesh(square.vertices, indices);

    // Watertight: every edge inside the square is used once in each direction,
    // and the outline's edges once.
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    // A directed edge seen twice would mean an overlapping triangle; an edge whose reverse is
    // absent lies on the border.
    for (size_t t = 0; t < indices.size(); t += 3)
        for (int e = 0; e < 3; ++e)
            ++edges[{indices[t + e], indices[t + (e + 1) % 3]}];
    int border = 0;
    for (const auto& [edge, count] : edges) {
        EXPECT_EQ(count, 1);
        if (!edges.count({edge.second, edge.first}))
            ++border;
    }
    EXPECT_EQ(border, 4 * 4); // each 10-degree side split into 4 arcs of 2.5 degrees
}

TEST(SphericalGeometry, ResamplingEndsForAntipodalAndNearlyAntipodalEdges)
{
    const glm::vec3 x(1, 0, 0), z(0, 0, 1);
    const std::vector<std::pair<const char*, std::vector<glm::vec3>>> cases = {
        {"antipodal", {x, -x, z}},
        {"179.5 degrees", {at(0, 0), at(179.5, 0), at(90, 30)}},
        {"antipodal, third point on the same axis", {x, -x, x}},
    };
    // Opposite points have no single great circle between them. Each case must still return, with
    // any vertices it makes on the sphere and any edges at most 4 degrees long.
    for (const auto& [name, points] : cases) {
        SCOPED_TRACE(name);
        std::vector<glm::vec3> vertices;
        std::vector<uint32_t> indices;
        resampleOnSphere(points, {0, 1, 2}, vertices, indices);
        for (const glm::vec3& v : vertices)
            EXPECT_NEAR(glm::length(v), 1.f, 1e-5f);
        for (size_t t = 0; t < indices.size(); t += 3)
            for (int e = 0; e < 3; ++e)
                EXPECT_LE(angle(vertices[indices[t + e]], vertices[indices[t + (e + 1) % 3]]), kFourDegrees + 1e-6f);
    }
}

TEST(SphericalGeometry, ResamplingDropsDegenerateTriangles)
{
    const std::vector<glm::vec3> points = {glm::vec3(0.f), at(10, 0), at(0, 10), at(1, 1)};
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;
    // A zero vertex and an index out of range drop their triangles; the good one stays.
    resampleOnSphere(points, {0, 1, 2, 1, 2, 9, 3, 1, 2}, vertices, indices);
    // Only the triangle 3, 1, 2 is valid; index 9 lies past the four points.
    ASSERT_FALSE(indices.empty());
    for (uint32_t i : indices) {
        EXPECT_NE(i, 0u);
        EXPECT_LT(i, vertices.size());
    }
}

TEST(SphericalGeometry, MetersPerPixelDividesOneDegreeByItsLengthOnScreen)
{
    // The two probe points 1 degree apart land 100 pixels apart vertically.
    const float probeGap = 2.f * 0.008726535f;
    // Z is scaled to 0, so only the vertical gap counts. Scaled by 2 / probeGap, the gap spans 2
    // in clip space, the whole 100-pixel height, so 1113.2222 is 111322.22 metres over 100 pixels.
    const glm::mat4 projectionView = glm::scale(glm::mat4(1.f), glm::vec3(1.f, 2.f / probeGap, 0.f));
    EXPECT_NEAR(metersPerPixel(projectionView, glm::mat4(1.f), 800, 100), 1113.2222f, 0.01f);

    // The depth difference counts too: turned about X the probe gap lies along
    // Z, and a full unit of window depth is one pixel.
    const glm::mat4 frame = glm::rotate(glm::mat4(1.f), 1.5707964f, glm::vec3(1.f, 0.f, 0.f));
    // X and Y are zeroed, leaving only depth. The gap becomes a depth difference of one pixel, so
    // the result is the full 111322.22 metres.
    const glm::mat4 depthOnly = glm::scale(glm::mat4(1.f), glm::vec3(0.f, 0.f, 2.f / probeGap));
    EXPECT_NEAR(metersPerPixel(depthOnly, frame, 800, 100), 111322.22f, 5.f);
}

} // namespace
