/*
 * Seeds and moves streamline particles held by StreamlinesData. respawn builds a batch of
 * streamlines on the CPU in scratch, each streamlineLength consecutive points all at one seed. It
 * hands the batch over at the respawn cursor, which goes round the particle ring and stamps the
 * respawn and wrap times. run binds a transform-feedback program with the data and mask textures,
 * sets the step and bounding-box uniforms and lets StreamlinesData advect. Local streamlines seed
 * (longitude, latitude) pairs over the visible globe; UV streamlines seed texture coordinates
 * inside visible regions of the ground control grid.
 */
#include "renderers/StreamlinePhysics.h"

#include "gl/Context.h"
#include "gl/DrawMode.h"
#include "gl/Mesh.h"
#include "gl/Texture.h"
#include "globe/DataSet.h"
#include "globe/GlobeVisibility.h"
#include "renderers/RasterUniforms.h"
#include "renderers/StreamlinesData.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace {

// Texture units: data and mask are bound in bindPass, and north only in the UV run.
enum Unit : unsigned { DataUnit = 0, MaskUnit = 1, NorthUnit = 2 };

float libcRandom()
{
    // std::rand() divided by 2^31, giving values below 1 where RAND_MAX is 2^31 - 1; it shares the
    // C library's global seed.
    return static_cast<float>(static_cast<double>(std::rand()) / 2147483648.0);
}

// Along the great circle from x to y; nearly equal or opposite points give
// the nearer end.
glm::vec3 slerp(const glm::vec3& x, const glm::vec3& y, float t)
{
    const float w = glm::dot(glm::normalize(x), glm::normalize(y));
    // Near 1 or -1, sin(theta) in the divisor approaches zero.
    if (w > 0.9999f || w < -0.9999f)
        return t <= 0.5f ? x : y;
    const float theta = std::acos(w);
    return (std::sin((1.f - t) * theta) * x + std::sin(t * theta) * y) / std::sin(theta);
}

OGL::Texture* meshTexture(DataSet& dataSet, uint32_t unit)
{
    // Null without a mesh, or without a texture at that unit.
    if (!dataSet.mesh)
        return nullptr;
    auto found = dataSet.mesh->textures.find(unit);
    return found != dataSet.mesh->textures.end() ? found->second : nullptr;
}

std::unique_ptr<OGL::DrawMode> pointsMode(OGL::Context* context)
{
    std::unique_ptr<OGL::DrawMode> mode(context->createDrawMode());
    // The count stays 0 until bindPass sets it to the data's point count.
    mode->mode = 0;
    mode->primitive = OGL::Primitive::Points;
    mode->count = 0;
    return mode;
}

// Steps 1 and 2 of both passes: blending off, the feedback program with the
// data (unit 0) and mask (unit 1) textures.
bool bindPass(OGL::Context* context, ProgramHolder& program, OGL::DrawMode& drawMode, StreamlinesData& data,
              DataSet& dataSet, OGL::FilterMode dataFilter)
{
    OGL::Texture* values = meshTexture(dataSet, 0);
    OGL::Texture* mask = meshTexture(dataSet, 1);
    // Any missing piece makes the pass a no-op, with nothing bound.
    if (!program.valid() || !data.drawable() || values == nullptr || mask == nullptr)
        return false;
    drawMode.count = static_cast<int>(data.pointCount);
    context->setCapability(OGL::Context::Blending, false);
    program.bind(context);
    // Local runs filter the data linearly; UV runs take the nearest texel.
    values->setFilter(dataFilter);
    context->bindTexture(DataUnit, values);
    context->bindTexture(MaskUnit, mask);
    return true;
}

float inversion(bool inverted)
{
    return inverted ? -1.f : 1.f;
}

} // namespace

// Scratch holds kScratchPoints positions; the engine is seeded once from the random device.
LocalStreamlinePhysics::LocalStreamlinePhysics() : scratch(kScratchPoints), _engine(std::random_device("default")()) {}
LocalStreamlinePhysics::~LocalStreamlinePhysics() = default;

void LocalStreamlinePhysics::init(OGL::Context* context, IWorldVisibility* worldVisibility)
{
    // Null unless the world is a GlobeVisibility; while it is null, respawn does nothing.
    visibility = dynamic_cast<GlobeVisibility*>(worldVisibility);
    program.createFeedback(context, "vertex_physic_local_streamline.vs", {"position"});
    drawMode = pointsMode(context);
}

glm::vec2 LocalStreamlinePhysics::gathered()
{
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    float x = 0.f;
    float y = 0.f;
    float s = 0.f;
    // Marsaglia polar method: a uniform point inside the unit disc, rejecting s of 0 because of
    // the logarithm.
    do {
        x = unit(_engine);
        y = unit(_engine);
        s = x * x + y * y;
    } while (s > 1.f || s == 0.f);
    // x f and y f are two independent standard normals, scaled to a deviation of 0.15 about 0.5.
    // Example: x 0.6 and y 0 give s 0.36 and f about 2.38, so the result is (0.5, 0.71).
    const float f = std::sqrt(-2.f * std::log(s) / s);
    // A draw in the far tails would land beyond the horizon, where no one sees it.
    return glm::clamp(glm::vec2(0.5f + 0.15f * y * f, 0.5f + 0.15f * x * f), 0.f, 1.f);
}

void LocalStreamlinePhysics::respawn(StreamlinesData& data)
{
    const uint32_t length = data.streamlineLength;
    const uint32_t total = data.particlesCount;
    if (visibility == nullptr || !data.drawable())
        return;
    // As many whole streamlines as fit in scratch, each taking length points.
    uint32_t n = static_cast<uint32_t>(kScratchPoints / length);
    if (n == 0)
        return;
    const int64_t now = StreamlinesData::now();
    data.lastRespawnTime = now;
    const uint32_t first = data.respawnCursor;
    // The batch stops at the ring's end. Example: total 1000, cursor 990, 20 fitting: 10 are
    // seeded, the wrap time is set and the cursor returns to 0.
    if (first + n > total)
        n = total - first;
    if (first + n >= total)
        data.lastWrapTime = now;
    data.respawnCursor = (first + n) % total;

    const auto& corners = visibility->boundary;
    const auto twoPi = static_cast<float>(2.0 * std::numbers::pi);
    for (uint32_t k = 0; k < n; ++k) {
        glm::vec2 t;
        // With the whole cap in view, seeds cluster about the centre; otherwise they are uniform
        // over the corner parameters.
        if (visibility->wholeCapInView) {
            t = gathered();
        } else {
            t.x = libcRandom();
            t.y = libcRandom();
        }
        // Bilinear on the sphere: a and b run between opposite corner pairs, then p runs between a
        // and b.
        const glm::vec3 a = slerp(corners[0], corners[2], t.x);
        const glm::vec3 b = slerp(corners[3], corners[1], t.x);
        const glm::vec3 p = glm::normalize(slerp(a, b, t.y));
        float lon = std::atan2(p.y, p.x);
        const float lat = std::asin(p.z / glm::length(p));
        // Longitude is brought into the turn that starts at westLongitude. Example: west 0 and lon
        // -pi/2 give 3pi/2.
        lon = std::fmod(lon - data.westLongitude + twoPi, twoPi) + data.westLongitude;
        std::fill_n(scratch.begin() + size_t{k} * length, length, glm::vec2(lon, lat));
    }
    data.respawn(first, n, scratch);
}

void LocalStreamlinePhysics::run(OGL::Context* context, StreamlinesData& data, DataSet& dataSet, float rangeMax)
{
    if (!bindPass(context, program, *drawMode, data, dataSet, OGL::FilterMode::Linear))
        return;
    // Without tiles, the default Tile bounds are used.
    const Tile bounds = dataSet.tiles.empty() ? Tile{} : *dataSet.tiles.front();
    const float dt = data.timeStep();
    // A zero or negative resolution counts as 1.
    const float resolution = dataSet.resolution > 0.f ? dataSet.resolution : 1.f;
    program.setNamed("speed", context->metresPerPixel / resolution * 100.f / 20.f * dt);
    // Bounding-box extent per texel; a width or height of 0 counts as 1.
    program.setNamed("uvTexelStep",
                     glm::vec2(std::fabs(bounds.east - bounds.west) / static_cast<float>(std::max(dataSet.width, 1u)),
                               std::fabs(bounds.north - bounds.south) /
                                   static_cast<float>(std::max(dataSet.height, 1u))));
    program.setNamed("rangeMax", rangeMax);
    program.setNamed("seamless", glm::bvec2(dataSet.xSeamless, dataSet.ySeamless));
    program.setNamed("bboxXInverted", inversion(dataSet.xInverted));
    program.setNamed("bboxYInverted", inversion(dataSet.yInverted));
    program.setNamed("bbox", glm::vec4(bounds.west, bounds.north, bounds.east, bounds.south));
    program.setNamed("headID", static_cast<float>(data.streamlineLength - 1));
    setRasterUniforms(program, dataSet);
    data.advect(context, drawMode.get());
    program.unuse();
}

UVStreamlinePhysics::UVStreamlinePhysics() : scratch(kScratchPoints) {}
UVStreamlinePhysics::~UVStreamlinePhysics() = default;

void UVStreamlinePhysics::init(OGL::Context* context)
{
    program.createFeedback(context, "vertex_physic_uv_streamline.vs", {"position"});
    drawMode = pointsMode(context);
}

void UVStreamlinePhysics::respawn(OGL::Context* context, StreamlinesData& data, DataSet& dataSet)
{
    const std::vector<VisibleRegion> regions = dataSet.visibleRegions;
    const uint32_t length = data.streamlineLength;
    const uint32_t total = data.particlesCount;
    if (regions.empty() || !data.drawable())
        return;
    data.lastRespawnTime = StreamlinesData::now();
    // Per-region cap in streamlines, so all regions together fit in scratch.
    const auto share = static_cast<uint32_t>(kScratchPoints / length / regions.size());
    const float km = context->metresPerPixel / 1000.f;
    std::vector<uint32_t> counts(regions.size(), 0);
    uint32_t cursor = data.respawnCursor;
    uint32_t sum = 0;
    for (size_t r = 0; r < regions.size(); ++r) {
        const VisibleRegion& region = regions[r];
        // The seeds wanted grow with the region's cell count and cell area, divided by the
        // kilometres per pixel.
        float wanted = static_cast<float>(region.maxRow - region.minRow) *
                       static_cast<float>(region.maxCol - region.minCol) * data.cellArea / km * 0.0001f;
        // Catches NaN as well as negatives.
        if (!(wanted >= 0.f))
            wanted = 0.f; // no resolution yet: nothing to share out
        wanted = std::min(wanted, static_cast<float>(share));
        const auto whole = static_cast<uint32_t>(wanted);
        // The last particle is never reached: the cursor starts again before it.
        const uint32_t k = cursor + whole < total ? whole : total - cursor - 1;
        counts[r] = k;
        cursor += k;
        sum += k;
    }
    // Refused with a message to stderr, leaving the cursor unchanged, when the batch would overrun
    // scratch.
    if (size_t{sum} * length > kScratchPoints) {
        std::fputs("Error too many particles to update, buffer overflow avoid\n", stderr);
        return;
    }
    const uint32_t first = data.respawnCursor;
    data.respawnCursor = first + sum;
    // Example: total 500, cursor 480, sum 19: 499 + 1 reaches 500, so the cursor wraps to 0.
    if (data.respawnCursor + 1 >= total) {
        data.lastWrapTime = StreamlinesData::now();
        data.respawnCursor = 0;
    }

    const float width = static_cast<float>(std::max(dataSet.width, 1u));
    const float height = static_cast<float>(std::max(dataSet.height, 1u));
    const uint32_t nx = dataSet.gcpCols;
    size_t written = 0;
    for (size_t r = 0; r < regions.size(); ++r) {
        if (counts[r] == 0)
            continue;
        const VisibleRegion& region = regions[r];
        // Flat indices of the region's first and last ground control points, rows of gcpCols.
        const size_t a = size_t{region.minRow} * nx + region.minCol;
        const size_t b = size_t{region.maxRow} * nx + region.maxCol;
        if (b >= dataSet.gcpI.size() || b >= dataSet.gcpJ.size())
            return;
        // Texture coordinates of the region's corners; the far one is capped at 1.
        const float uA = dataSet.gcpI[a] / width;
        const float vA = dataSet.gcpJ[a] / height;
        const float uB = std::min(dataSet.gcpI[b] / width, 1.f);
        const float vB = std::min(dataSet.gcpJ[b] / height, 1.f);
        for (uint32_t k = 0; k < counts[r]; ++k) {
            const float u = uA + libcRandom() * (uB - uA);
            const float v = vA + libcRandom() * (vB - vA);
            // Regions fill scratch back to back, in the order their counts were taken.
            std::fill_n(scratch.begin() + static_cast<std::ptrdiff_t>(written), length, glm::vec2(u, v));
            written += length;
        }
    }
    data.respawn(first, sum, scratch);
}

void UVStreamlinePhysics::run(OGL::Context* context, StreamlinesData& data, DataSet& dataSet, float rangeMax)
{
    if (!bindPass(context, program, *drawMode, data, dataSet, OGL::FilterMode::Nearest))
        return;
    // The north texture goes on unit 2, beside the data and mask.
    context->bindTexture(NorthUnit, data.northTexture);
    const float dt = data.timeStep();
    program.setNamed("bboxXInverted", inversion(dataSet.xInverted));
    program.setNamed("bboxYInverted", inversion(dataSet.yInverted));
    // Unlike the local physics, the step is the time step alone.
    program.setNamed("speed", dt);
    program.setNamed("headID", static_cast<float>(data.streamlineLength - 1));
    program.setNamed("ratio", data.ratio);
    program.setNamed("uvTexelStep", glm::vec2(1.f / static_cast<float>(std::max(dataSet.width, 1u)),
                                              1.f / static_cast<float>(std::max(dataSet.height, 1u))));
    program.setNamed("rangeMax", rangeMax);
    program.setNamed("seamless", glm::bvec2(dataSet.xSeamless, dataSet.ySeamless));
    setRasterUniforms(program, dataSet);
    data.advect(context, drawMode.get());
    program.unuse();
}
