/*
 * Turns longitude-latitude points into an indexed triangle mesh for a line of constant screen
 * width. buildGeometry places the points on the sphere, inserting great-circle points on long
 * steps, lays out four vertices per point with neighbours, side codes and values, keeps the
 * segments whose points are valid and uploads everything to the four buffers. The vertex array is
 * made on the first build only; a new draw mode is made on every build. draw replays the mesh with
 * whatever program the caller bound.
 */
#include "renderers/Polyline.h"

#include "gl/Buffer.h"
#include "gl/Context.h"
#include "gl/DrawMode.h"
#include "gl/VertexArrayObject.h"
#include "gl/VertexAttribArray.h"
#include "globe/Ellipsoid.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kLongestStep = 0.08726646f; // 5 degrees
// No step between two real positions needs more parts than two turns of the
// globe do; a point far off (a fill value, a corrupt or hostile position)
// must not make the mesh, and the memory behind it, unbounded.
constexpr uint32_t kMostParts = 144; // 720 / 5

// The rotation that turns unit vector a onto unit vector b along their great circle.
glm::quat rotationBetween(const glm::vec3& a, const glm::vec3& b)
{
    // Clamped because rounding can push the dot of two unit vectors just past 1, where acos gives
    // NaN.
    const float cosine = std::clamp(glm::dot(a, b), -1.f, 1.f);
    glm::vec3 axis = glm::cross(a, b);
    if (glm::length(axis) < 1e-12f) {
        // Opposite points: any great circle through both will do.
        axis = glm::cross(a, std::fabs(a.x) < 0.9f ? glm::vec3(1.f, 0.f, 0.f) : glm::vec3(0.f, 1.f, 0.f));
    }
    return glm::angleAxis(std::acos(cosine), glm::normalize(axis));
}

// From the identity towards r, the shorter way; nearly equal rotations mix linearly.
glm::quat slerpFromIdentity(glm::quat r, float t)
{
    const glm::quat identity(1.f, 0.f, 0.f, 0.f);
    // q and -q are the same rotation; flipping r to a non-negative dot with the identity makes the
    // interpolation take the shorter way.
    float cosine = glm::dot(identity, r);
    if (cosine < 0.f) {
        r = -r;
        cosine = -cosine;
    }
    // Near the identity sin(angle) approaches zero and the formula below would divide by almost
    // nothing, so a normalized linear mix is used instead.
    if (cosine > 0.9999999f)
        return glm::normalize(glm::mix(identity, r, t));
    const float angle = std::acos(cosine);
    return (std::sin((1.f - t) * angle) * identity + std::sin(t * angle) * r) / std::sin(angle);
}

template <typename T>
void upload(OGL::Buffer* buffer, const std::vector<T>& data)
{
    buffer->allocate(static_cast<unsigned>(data.size() * sizeof(T)), data.empty() ? nullptr : data.data(),
                     OGL::BufferUsage::StaticDraw);
}

void release(OGL::Buffer*& buffer)
{
    if (buffer != nullptr) {
        buffer->destroy();
        delete buffer;
        buffer = nullptr;
    }
}

} // namespace

Polyline::Polyline(const Vorlanex::RenderableId& renderableId, uint64_t pickFlags, OGL::Context* owner)
    : Pickable(renderableId, pickFlags), context(owner)
{
    positionBuffer = context->createBuffer(OGL::BufferKind::VertexData);
    sideBuffer = context->createBuffer(OGL::BufferKind::VertexData);
    valueBuffer = context->createBuffer(OGL::BufferKind::VertexData);
    indexBuffer = context->createBuffer(OGL::BufferKind::Indices);
    for (OGL::Buffer* buffer : {positionBuffer, sideBuffer, valueBuffer, indexBuffer})
        buffer->create();
}

Polyline::~Polyline()
{
    if (vertexArray != nullptr) {
        vertexArray->destroy();
        delete vertexArray;
    }
    release(positionBuffer);
    release(sideBuffer);
    release(valueBuffer);
    release(indexBuffer);
    delete drawMode;
}

void Polyline::buildGeometry()
{
    // Only the first value list counts; with no list, or a list shorter than points, the missing
    // points get 0.
    const std::vector<float>* pointValues = values.empty() ? nullptr : &values.begin()->second;
    auto valueAt = [&](size_t i) {
        return pointValues != nullptr && i < pointValues->size() ? (*pointValues)[i] : 0.f;
    };
    // An empty valid means every point is valid; a list shorter than points makes the points past
    // its end invalid.
    auto validAt = [&](size_t i) { return valid.empty() || (i < valid.size() && valid[i]); };

    // Subdivision: the points on the sphere, with their values and validity.
    std::vector<glm::vec3> spherePoints;
    std::vector<float> pointValue;
    std::vector<bool> pointValid;
    auto onSphere = [](const glm::dvec2& p) { return lonLatToCartesian(p.x, p.y); };
    if (!points.empty()) {
        spherePoints.push_back(onSphere(points[0]));
        pointValue.push_back(valueAt(0));
        pointValid.push_back(validAt(0));
    }
    // Each segment appends its inserted points and then its end point, so spherePoints.back() is
    // always the current segment's start.
    for (size_t s = 0; s + 1 < points.size(); ++s) {
        const auto dLon = static_cast<float>(std::fabs(points[s + 1].x - points[s].x));
        const auto dLat = static_cast<float>(std::fabs(points[s + 1].y - points[s].y));
        // parts is the larger step in units of 5 degrees, rounded down and capped: a step of 12
        // degrees (0.209 rad) gives 2, so one point is inserted at t = 0.5; a step of 7 degrees
        // gives 1 and none.
        const float step = std::max(dLon, dLat);
        uint32_t parts = 1;
        if (step > kLongestStep) // false for NaN
            parts = step < kMostParts * kLongestStep ? static_cast<uint32_t>(step / kLongestStep) : kMostParts;
        const glm::vec3 a = spherePoints.back();
        const glm::vec3 b = onSphere(points[s + 1]);
        if (parts >= 2) {
            const glm::quat rotation = rotationBetween(glm::normalize(a), glm::normalize(b));
            for (uint32_t k = 1; k < parts; ++k) {
                const float t = static_cast<float>(k) / static_cast<float>(parts);
                // Rotating a by a fraction of the whole rotation keeps the point on the sphere and
                // on the arc; inserted points take values linearly between the segment's ends and
                // always count as valid.
                spherePoints.push_back(slerpFromIdentity(rotation, t) * a);
                pointValue.push_back(valueAt(s) + t * (valueAt(s + 1) - valueAt(s)));
                pointValid.push_back(true);
            }
        }
        spherePoints.push_back(b);
        pointValue.push_back(valueAt(s + 1));
        pointValid.push_back(validAt(s + 1));
    }

    const size_t m = spherePoints.size();
    std::vector<glm::vec3> positions;
    std::vector<glm::vec2> sides;
    std::vector<float> vertexValues;
    std::vector<uint32_t> indices;
    if (m > 0) {
        // Positions hold 6 copies of the first point, 4 of each later one and 6 more of the last,
        // 4m + 8 in all; read from entries 0, 4 and 8 on, they give each vertex its point before,
        // its own and after. For m = 2, vertex 2 reads entries 2, 6 and 10: the first point, the
        // second, the second.
        positions.reserve(4 * m + 8);
        positions.insert(positions.end(), 6, spherePoints[0]);
        for (size_t i = 1; i < m; ++i)
            positions.insert(positions.end(), 4, spherePoints[i]);
        positions.insert(positions.end(), 6, spherePoints[m - 1]);

        sides.reserve(4 * m);
        sides.insert(sides.end(), {{-1.f, 1.f}, {-1.f, -1.f}});
        for (size_t i = 1; i < m; ++i)
            sides.insert(sides.end(), {{1.f, 2.f}, {1.f, -2.f}, {-1.f, 2.f}, {-1.f, -2.f}});
        sides.insert(sides.end(), {{1.f, 3.f}, {1.f, -3.f}});

        if (m >= 2) {
            // Values run 2 + 4 per interior point + 2, i.e. 4m - 4, which covers every vertex the
            // index list can reach (at most 4m - 5).
            vertexValues.reserve(4 * m - 4);
            vertexValues.insert(vertexValues.end(), 2, pointValue[0]);
            for (size_t i = 1; i + 1 < m; ++i)
                vertexValues.insert(vertexValues.end(), 4, pointValue[i]);
            vertexValues.insert(vertexValues.end(), 2, pointValue[m - 1]);
        }

        const bool allValid = valid.empty();
        for (size_t s = 0; s + 1 < m; ++s) {
            const bool last = s + 2 == m;
            if (!allValid && !(pointValid[s] && (last || pointValid[s + 1])))
                continue;
            // Segment s uses vertices 4s and 4s + 1, which start it at point s, and 4s + 2 and 4s
            // + 3, which end it at point s + 1, joined as two triangles.
            const auto o = static_cast<uint32_t>(4 * s);
            indices.insert(indices.end(), {o, o + 1, o + 2, o + 2, o + 1, o + 3});
        }
    }

    upload(positionBuffer, positions);
    upload(sideBuffer, sides);
    upload(indexBuffer, indices);
    upload(valueBuffer, vertexValues);
    indexCount = static_cast<uint32_t>(indices.size());

    // Made once: the attributes refer to the Buffer objects, which later builds only refill.
    if (vertexArray == nullptr) {
        const int point = sizeof(glm::vec3);
        vertexArray = context->createVertexArrayObject();
        vertexArray->create();
        vertexArray->attach(
            context->createVertexAttribArray(0, 3, positionBuffer, OGL::ComponentType::Float, 0, 4 * point));
        vertexArray->attach(context->createVertexAttribArray(1, 3, positionBuffer, OGL::ComponentType::Float, 0, 0));
        vertexArray->attach(
            context->createVertexAttribArray(2, 3, positionBuffer, OGL::ComponentType::Float, 0, 8 * point));
        vertexArray->attach(context->createVertexAttribArray(3, 2, sideBuffer, OGL::ComponentType::Float, 0, 0));
        vertexArray->attach(context->createVertexAttribArray(4, 1, valueBuffer, OGL::ComponentType::Float, 0, 0));
        vertexArray->attach(indexBuffer);
        vertexArray->bind();
        for (OGL::BindableObject* object : vertexArray->objects)
            object->bind();
        vertexArray->unbind();
    }

    // Replaced on each build so that its count matches the new index list.
    delete drawMode;
    drawMode = context->createDrawMode();
    drawMode->mode = 1;
    drawMode->primitive = OGL::Primitive::Triangles;
    drawMode->indexType = OGL::ComponentType::UnsignedInt;
    drawMode->count = static_cast<int>(indexCount);
}

void Polyline::draw(OGL::Context* /*context*/)
{
    // Indices come six per kept segment, so fewer than two means no segment survived.
    if (indexCount < 2 || vertexArray == nullptr || drawMode == nullptr)
        return;
    vertexArray->bind();
    drawMode->draw();
    vertexArray->unbind();
}

void Polyline::drawForPicking(OGL::Context* context)
{
    // Picking replays the same mesh; the caller's program decides the colour.
    draw(context);
}
