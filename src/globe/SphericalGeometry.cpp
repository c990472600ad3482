/*
 * Geometry on unit vectors whose edges are great-circle arcs: a crossing test between arcs, ear
 * clipping of a closed outline, subdivision of triangles until their edges are short, a ray hit on
 * the unit sphere and a ground-scale estimate. The sign of the triple product u · (v × w) tells on
 * which side of the great circle through u and v the point w lies, and the tessellation relies on
 * it. The index triples from tessellateSphericalPolygon are what resampleOnSphere takes as input.
 */
#include "globe/SphericalGeometry.h"

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <deque>
#include <iostream>
#include <unordered_map>

namespace {

// Angle between two directions; the clamp keeps rounding from turning a
// near-zero angle into NaN.
float angleBetween(const glm::vec3& u, const glm::vec3& v)
{
    return std::acos(std::clamp(glm::dot(glm::normalize(u), glm::normalize(v)), -1.f, 1.f));
}

float tripleProduct(const glm::vec3& u, const glm::vec3& v, const glm::vec3& w)
{
    return glm::dot(u, glm::cross(v, w));
}

bool strictlyInsideBoth(const glm::vec3& x, const glm::vec3& a, const glm::vec3& b, float ab, const glm::vec3& c,
                        const glm::vec3& d, float cd)
{
    // x lies strictly inside an arc when it is closer than the arc's length to both of its ends;
    // for a 10 degree arc, a point 4 and 6 degrees from the ends passes.
    return angleBetween(a, x) < ab && angleBetween(b, x) < ab && angleBetween(c, x) < cd && angleBetween(d, x) < cd;
}

// Beyond this an arc's midpoint from the sum of its ends is too noisy (and
// undefined for antipodal ends).
const float kNearlyAntipodalCos = std::cos(179.f * 0.017453292f);
constexpr float kMaxEdgeAngle = 0.06981317f; // 4 degrees

// A point 90 degrees from u towards w: the midpoint of the arc from u to its
// antipode that passes on w's side.
glm::vec3 perpendicularMidpoint(const glm::vec3& u, const glm::vec3& w)
{
    glm::vec3 un = glm::normalize(u);
    glm::vec3 towards = w - glm::dot(w, un) * un;
    // w lies almost on u's axis as well, so it gives no side to pick.
    if (glm::length(towards) < 1e-4f * glm::length(w)) {
        // w on the same axis too: any perpendicular direction will do.
        glm::vec3 axis = std::abs(un.x) < 0.9f ? glm::vec3(1.f, 0.f, 0.f) : glm::vec3(0.f, 1.f, 0.f);
        towards = glm::cross(un, axis);
    }
    return glm::normalize(towards);
}

glm::vec3 arcMidpoint(const glm::vec3& u, const glm::vec3& v, const glm::vec3& w)
{
    float cosine = glm::dot(glm::normalize(u), glm::normalize(v));
    // Ends under about 0.8 degrees apart are treated as one point.
    if (cosine > 0.9999f)
        return glm::normalize(u);
    if (cosine < kNearlyAntipodalCos)
        return perpendicularMidpoint(u, w);
    // The normalised sum bisects the arc: (1, 0, 0) and (0, 1, 0) give about (0.707, 0.707, 0).
    return glm::normalize(glm::normalize(u) + glm::normalize(v));
}

} // namespace

bool segmentsIntersect(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d)
{
    float ab = angleBetween(a, b);
    float cd = angleBetween(c, d);
    // The inner cross products are the normals of the two great circles, and their cross product
    // points along the line where the circles meet, so x and -x are the only candidate crossings.
    glm::vec3 x = glm::normalize(glm::cross(glm::cross(a, b), glm::cross(c, d)));
    // On one great circle x is NaN and every comparison fails.
    return strictlyInsideBoth(x, a, b, ab, c, d, cd) || strictlyInsideBoth(-x, a, b, ab, c, d, cd);
}

bool tessellateSphericalPolygon(const std::vector<glm::vec3>& points, std::vector<uint32_t>& triangles)
{
    const size_t n = points.size();
    if (n < 3)
        return false;

    // Each run of three consecutive vertices votes: a non-positive triple product counts +1, a
    // positive one -1.
    int count = 0;
    for (size_t i = 0; i < n; ++i)
        count += tripleProduct(points[i], points[(i + 1) % n], points[(i + 2) % n]) <= 0.f ? 1 : -1;

    triangles.reserve(triangles.size() + 3 * (n - 2));
    std::vector<uint32_t> remaining(n);
    for (size_t i = 0; i < n; ++i)
        remaining[i] = static_cast<uint32_t>(count > 0 ? i : n - 1 - i);

    while (remaining.size() > 2) {
        bool found = false;
        for (size_t i = 0; i + 2 < remaining.size() && !found; ++i) {
            const glm::vec3& a = points[remaining[i]];
            const glm::vec3& b = points[remaining[i + 1]];
            const glm::vec3& c = points[remaining[i + 2]];
            // A positive triple product marks a reflex corner, which cannot be an ear.
            if (tripleProduct(a, b, c) > 0.f)
                continue;
            bool empty = true;
            for (size_t k = i + 3; k < remaining.size() && empty; ++k) {
                const glm::vec3& w = points[remaining[k]];
                // w lies inside the candidate ear when it is strictly on the same side of all
                // three edges.
                empty = !(tripleProduct(a, b, w) < 0.f && tripleProduct(b, c, w) < 0.f && tripleProduct(c, a, w) < 0.f);
            }
            if (!empty)
                continue;
            // The ear is written with its last two corners swapped, reversing the winding used for
            // the tests.
            triangles.insert(triangles.end(), {remaining[i], remaining[i + 2], remaining[i + 1]});
            // Dropping the middle corner clips the ear; one index goes per pass, so n points give
            // n - 2 triangles.
            remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(i + 1));
            found = true;
        }
        // A whole pass without an ear would loop forever, so the tessellation gives up.
        if (!found) {
            std::cout << "infinite loop detected, break polygon tesselation processing" << std::endl;
            return false;
        }
    }
    return true;
}

void resampleOnSphere(const std::vector<glm::vec3>& points, const std::vector<uint32_t>& triangles,
                      std::vector<glm::vec3>& vertices, std::vector<uint32_t>& indices)
{
    // vertices starts as a copy of points so that the given indices stay valid; midpoints are
    // appended after them.
    vertices = points;
    indices.clear();

    struct Triangle {
        uint32_t v[3];
    };
    std::deque<Triangle> queue;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        Triangle triangle{{triangles[t], triangles[t + 1], triangles[t + 2]}};
        // Triangles with an index outside points are dropped, and trailing indices that do not
        // make a full triple are ignored.
        if (std::all_of(std::begin(triangle.v), std::end(triangle.v), [&](uint32_t i) { return i < points.size(); }))
            queue.push_back(triangle);
    }

    // Full 32-bit indices in the key: large meshes must not share midpoints by accident.
    std::unordered_map<uint64_t, uint32_t> midpoints;
    auto edgeKey = [](uint32_t i, uint32_t j) {
        // The key ignores direction: the edges (5, 9) and (9, 5) both give 9 << 32 | 5.
        return (static_cast<uint64_t>(std::max(i, j)) << 32) | std::min(i, j);
    };

    while (!queue.empty()) {
        Triangle triangle = queue.front();
        queue.pop_front();
        float angles[3];
        for (int e = 0; e < 3; ++e)
            angles[e] = angleBetween(vertices[triangle.v[e]], vertices[triangle.v[(e + 1) % 3]]);
        // A NaN angle comes from a zero vector, and such a triangle is dropped.
        if (std::isnan(angles[0]) || std::isnan(angles[1]) || std::isnan(angles[2]))
            continue;
        int longest = 0;
        for (int e = 1; e < 3; ++e)
            if (angles[e] > angles[longest])
                longest = e;
        if (angles[longest] <= kMaxEdgeAngle) {
            indices.insert(indices.end(), {triangle.v[0], triangle.v[1], triangle.v[2]});
            continue;
        }
        // Only the longest edge u-v is halved; w is passed along so that an antipodal edge knows
        // which side to bulge towards.
        uint32_t u = triangle.v[longest];
        uint32_t v = triangle.v[(longest + 1) % 3];
        uint32_t w = triangle.v[(longest + 2) % 3];
        uint64_t key = edgeKey(u, v);
        auto cached = midpoints.find(key);
        uint32_t mid;
        if (cached != midpoints.end()) {
            mid = cached->second;
        } else {
            mid = static_cast<uint32_t>(vertices.size());
            vertices.push_back(arcMidpoint(vertices[u], vertices[v], vertices[w]));
            midpoints.emplace(key, mid);
        }
        // Both halves keep the winding of u, v, w; a 16 degree edge needs two splits, 16 to 8 to 4
        // degrees, before it passes.
        queue.push_back({{u, mid, w}});
        queue.push_back({{mid, v, w}});
    }
}

bool intersectUnitSphere(const glm::vec3& origin, const glm::vec3& dir, glm::vec3& hit)
{
    // Solves |origin + t dir|^2 = 1, which is qa t^2 + qb t + qc = 0.
    float qa = glm::dot(dir, dir);
    float qb = 2.f * glm::dot(origin, dir);
    float qc = glm::dot(origin, origin) - 1.f;
    float disc = qb * qb - 4.f * qa * qc;
    // Written as a negation so that a NaN discriminant is rejected too.
    if (!(disc >= 0.f))
        return false;
    // The smaller root is the nearer hit: origin (3, 0, 0) and dir (-1, 0, 0) give qb = -6, qc =
    // 8, disc 4, t = 2 and hit (1, 0, 0); t not positive means the origin is inside or the sphere
    // lies behind.
    float t = (-qb - std::sqrt(disc)) / (2.f * qa);
    if (!(t > 0.f))
        return false;
    hit = origin + t * dir;
    return true;
}

float metersPerPixel(const glm::mat4& projectionView, const glm::mat4& frame, int width, int height)
{
    auto toWindow = [&](const glm::vec4& point) {
        glm::vec4 clip = projectionView * (frame * point);
        // Perspective divide, then the viewport mapping from [-1, 1] to pixels and to [0, 1]
        // depth.
        glm::vec3 ndc = glm::vec3(clip) / clip.w;
        return glm::vec3((ndc.x * 0.5f + 0.5f) * static_cast<float>(width),
                         (ndc.y * 0.5f + 0.5f) * static_cast<float>(height), ndc.z * 0.5f + 0.5f);
    };
    // Two points 1 degree apart around (1, 0, 0).
    glm::vec3 plus = toWindow({0.9999619f, 0.008726535f, 0.f, 1.f});
    glm::vec3 minus = toWindow({0.9999619f, -0.008726535f, 0.f, 1.f});
    // Metres of one degree along the equator divided by the pixel distance between the two points;
    // 100 pixels give about 1113 metres per pixel.
    return 111322.22f / glm::length(plus - minus);
}
