/*
 * Helpers shared by the polygon and polyline extractions. They take the camera's combined matrix
 * from the scene, project sphere points to window pixels and geographic degrees, pack those into
 * ground control points, and turn a bucket's fill values into a clear colour. They also make the
 * float render target the extraction reads back.
 */
#include "globe/ExtractionSupport.h"

#include "gl/Context.h"
#include "gl/FrameBuffer.h"
#include "gl/Transforms.h"
#include "globe/IScene.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace ExtractionSupport {

namespace {
// 180 divided by pi.
constexpr double kRadiansToDegrees = 57.29577951308232;
}

glm::mat4 cameraMatrix(OGL::Context* context, IScene& scene)
{
    // The scene loads its camera into the context's transforms first, so the matrix read next is
    // current.
    scene.updateTransforms(context, nullptr, 0);
    return context->transforms->modelViewProjection;
}

bool windowPosition(const glm::mat4& m, const glm::ivec2& viewport, const glm::vec3& point, glm::vec2& out)
{
    glm::vec4 clip = m * glm::vec4(point, 1.f);
    // Written as a negated test so that a NaN w is refused along with points at or behind the
    // camera plane.
    if (!(clip.w > 0.f))
        return false;
    // Maps normalized device x from -1..1 onto 0..width: clip.x / w = 0 lands at width / 2.
    out.x = static_cast<float>(viewport.x) * (clip.x / clip.w * 0.5f + 0.5f);
    out.y = static_cast<float>(viewport.y) * (clip.y / clip.w * 0.5f + 0.5f);
    return std::isfinite(out.x) && std::isfinite(out.y);
}

glm::dvec2 lonLatDegrees(const glm::vec3& point)
{
    glm::dvec3 n = glm::normalize(glm::dvec3(point));
    return {std::atan2(n.y, n.x) * kRadiansToDegrees, std::asin(n.z / glm::length(n)) * kRadiansToDegrees};
}

uint16_t gcpIndex(double value)
{
    // Zero, negative and NaN values all give index 0.
    if (!(value > 0.0))
        return 0;
    // Truncates, so 12.7 gives 12; anything from 65535 up gives 65535.
    return value >= 65535.0 ? uint16_t{65535} : static_cast<uint16_t>(value);
}

Vorlanex::GCP shapePoint(const glm::mat4& m, const glm::ivec2& viewport, const glm::vec3& point)
{
    glm::dvec2 lonLat = lonLatDegrees(point);
    Vorlanex::GCP gcp;
    gcp.lat = static_cast<float>(lonLat.y);
    gcp.lon = static_cast<float>(lonLat.x);
    glm::vec2 window;
    // When the point is behind the camera, i and j keep the GCP's defaults.
    if (windowPosition(m, viewport, point, window)) {
        gcp.i = gcpIndex(window.x);
        // Window y grows upwards, so the row counted from the top is the height minus y.
        gcp.j = gcpIndex(static_cast<double>(viewport.y) - window.y);
    }
    return gcp;
}

glm::vec4 fillColour(const std::vector<float>& fillValues)
{
    switch (fillValues.size()) {
    case 1:
        return {fillValues[0], fillValues[0], fillValues[0], 1.f};
    case 2:
        return {fillValues[0], fillValues[1], fillValues[0], 1.f};
    case 3:
        return {fillValues[0], fillValues[1], fillValues[2], 1.f};
    default:
        return {0.f, 0.f, 0.f, 1.f};
    }
}

OGL::FrameBuffer* makeTarget(OGL::Context* context, int width, int height)
{
    OGL::FrameBuffer* target = context->createFrameBuffer();
    target->create();
    // On failure the half-made target is destroyed and deleted here, so the caller only has to
    // test for null.
    if (!target->allocate(width, height, OGL::ComponentType::Float)) {
        target->destroy();
        delete target;
        return nullptr;
    }
    return target;
}

} // namespace ExtractionSupport
