/*
 * Builds and drives the GPU state of one data set's animated streamlines. init clamps the counts
 * and seeds every particle, either inside the mask of a local data set or at random image places
 * of a global one; for a global one it also builds the lattice and north textures. It then creates
 * two position buffers, the trail index and segment index buffers, and a physics and a render
 * vertex array over each position buffer. Each frame the renderer asks stepDue, takes timeStep,
 * may call respawn on the current buffer and calls advect to fill the next one. The destructor
 * releases every GL object.
 */
#include "renderers/StreamlinesData.h"

#include "data/Image.h"
#include "gl/Buffer.h"
#include "gl/Context.h"
#include "gl/DrawMode.h"
#include "gl/Texture.h"
#include "gl/VertexArrayObject.h"
#include "gl/VertexAttribArray.h"
#include "globe/DataSet.h"
#include "runtime/Log.h"

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>

namespace {

// The engine's outputs run up to 2^32 - 1, so the double quotient stays below 1, but the float
// cast can round values near the top up to 1.0f; the clamps to width - 1 and height - 1 in
// seedLocal absorb that.
constexpr double kTwoTo32 = 4294967296.0;
constexpr float kEarthRadiusKm = 6371.f;

// A zero vector stays zero instead of turning into NaNs (the poles of a grid).
glm::vec3 safeNormalize(const glm::vec3& v)
{
    const float length = glm::length(v);
    return length > 0.f ? v / length : glm::vec3(0.f);
}

float uniform(std::mt19937& engine)
{
    return static_cast<float>(static_cast<double>(engine()) / kTwoTo32);
}

// The global seeds come from std::rand's shared state, so any other std::rand caller changes which
// places they get.
float libcRandom()
{
    return static_cast<float>(static_cast<double>(std::rand()) / 2147483648.0);
}

OGL::Buffer* vertexBuffer(OGL::Context* context, OGL::BufferKind kind, size_t bytes, const void* data)
{
    OGL::Buffer* buffer = context->createBuffer(kind);
    buffer->create();
    buffer->allocate(static_cast<unsigned>(bytes), data, OGL::BufferUsage::DynamicDraw);
    return buffer;
}

// Each release destroys the GL object, deletes its wrapper and nulls the pointer. Null slots, such
// as those left by an init that returned early, are skipped.
void release(OGL::Buffer*& buffer)
{
    if (buffer != nullptr) {
        buffer->destroy();
        delete buffer;
        buffer = nullptr;
    }
}

void release(OGL::Texture*& texture)
{
    if (texture != nullptr) {
        texture->destroy();
        delete texture;
        texture = nullptr;
    }
}

void release(OGL::VertexArrayObject*& vao)
{
    if (vao != nullptr) {
        vao->destroy();
        delete vao;
        vao = nullptr;
    }
}

} // namespace

StreamlinesData::StreamlinesData() = default;

StreamlinesData::~StreamlinesData()
{
    for (auto* vao : physicsVaos)
        release(vao);
    for (auto* vao : renderVaos)
        release(vao);
    for (auto* buffer : positionBuffers)
        release(buffer);
    release(trailIndexBuffer);
    release(indexBuffer);
    release(positionsTexture);
    release(northTexture);
}

int64_t StreamlinesData::now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool StreamlinesData::stepDue() const
{
    return now() - lastPhysicsTime >= kStepNanoseconds;
}

std::chrono::steady_clock::time_point StreamlinesData::nextStepTime() const
{
    const int64_t time = now();
    int64_t next = lastPhysicsTime + kStepNanoseconds;
    // With lastPhysicsTime T and a step of 33,333,333 ns, a call at T + 10 ms gives T + 33.3 ms. A
    // call at T + 40 ms is already overdue and gives now + 33.3 ms, so the result is never in the
    // past.
    if (next <= time)
        next = time + kStepNanoseconds;
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(next)));
}

float StreamlinesData::timeStep()
{
    const int64_t time = now();
    // A gap of 50,000,000 ns gives 0.05 s. Because lastPhysicsTime is reset here, a second call in
    // the same frame returns almost 0, and the first call after init measures from init.
    const float dt = static_cast<float>(static_cast<double>(time - lastPhysicsTime) * 1e-9);
    lastPhysicsTime = time;
    return dt;
}

void StreamlinesData::advect(OGL::Context* context, OGL::DrawMode* drawMode)
{
    // Discard is on only around the feedback draw, so nothing reaches the framebuffer; if it were
    // left on, the trail draw that follows would produce no fragments.
    context->setCapability(OGL::Context::RasterizerDiscard, true);
    physicsVaos[current]->bind();
    // Reads through current's vertex array and captures into next's buffer at feedback binding 0.
    // The two differ because current and next start at 0 and 1 and only ever swap.
    positionBuffers[next]->bindBase(0);
    drawMode->drawWithFeedback();
    physicsVaos[current]->unbind();
    context->setCapability(OGL::Context::RasterizerDiscard, false);
}

void StreamlinesData::respawn(uint32_t first, uint32_t count, const std::vector<glm::vec2>& points)
{
    // Example: length 32, first 10, count 2 writes 64 points (512 bytes) at byte offset 2560,
    // taken from the start of points. A count of 0, or too few points, writes nothing.
    const size_t bytes = size_t{count} * streamlineLength * sizeof(glm::vec2);
    if (count == 0 || points.size() * sizeof(glm::vec2) < bytes)
        return;
    positionBuffers[current]->update(static_cast<unsigned>(size_t{first} * streamlineLength * sizeof(glm::vec2)),
                                     static_cast<unsigned>(bytes), points.data());
}

void StreamlinesData::init(OGL::Context* context, uint8_t ttl, uint32_t particles, uint32_t length,
                           DataSet* dataSet, float spring)
{
    _context = context;
    particlesTTL = ttl;
    streamlineSpring = spring;
    // 100000 particles of 200 points become 65536 x 128, so pointCount is at most 8,388,608 and
    // fits in 32 bits.
    particlesCount = std::min(particles, kMaxParticles);
    streamlineLength = std::min(length, kMaxLength);
    respawnCursor = 0;
    pointCount = particlesCount * streamlineLength;
    if (dataSet != nullptr && !dataSet->tiles.empty())
        westLongitude = dataSet->tiles.front()->west;
    createdTime = lastRespawnTime = lastPhysicsTime = lastWrapTime = now();
    Vorlanex::logMessage(Vorlanex::LogLevel::debug, "Streamlines", "{} particles of {} points ({} asked), {}",
                         particlesCount, streamlineLength, fmt::format("{} x {}", particles, length),
                         dataSet != nullptr && dataSet->local ? "local" : "over the data grid");
    // With pointCount 0, drawable() is false and no buffer, texture or vertex array is created.
    if (pointCount == 0 || dataSet == nullptr) {
        pointCount = 0;
        return;
    }

    const size_t pointBytes = sizeof(glm::vec2);
    std::vector<glm::vec2> points;
    if (dataSet->local) {
        seedLocal(*dataSet, points);
    } else {
        buildGlobalTextures(*dataSet);
        seeds.resize(pointCount);
        // Every point of a global particle starts at the same random (u, v); seeds keeps these
        // starting places.
        for (uint32_t q = 0; q < particlesCount; ++q) {
            const float u = libcRandom();
            const float v = libcRandom();
            std::fill_n(seeds.begin() + size_t{q} * streamlineLength, streamlineLength, glm::vec2(u, v));
        }
        points = seeds;
    }
    // One spare zero point is added at the end: 2 particles of 3 points give 7 points, so the last
    // trail's final point has a following point inside the buffer.
    points.resize(size_t{pointCount} + 1, glm::vec2(0.f));
    positionBuffers[current] =
        vertexBuffer(context, OGL::BufferKind::VertexData, points.size() * pointBytes, points.data());
    positionBuffers[next] = vertexBuffer(context, OGL::BufferKind::VertexData, points.size() * pointBytes, nullptr);

    std::vector<float> trailIndex;
    trailIndex.reserve(size_t{pointCount} + 1);
    std::vector<uint32_t> indices;
    indices.reserve(size_t{particlesCount} * (streamlineLength - 1) * 2);
    // For length 3, particle 1 owns points 3, 4 and 5, with trail indices 0, 1, 2 and segments (3,
    // 4) and (4, 5).
    for (uint32_t q = 0; q < particlesCount; ++q) {
        for (uint32_t p = 0; p < streamlineLength; ++p) {
            trailIndex.push_back(static_cast<float>(p));
            if (p + 1 < streamlineLength)
                indices.insert(indices.end(), {q * streamlineLength + p, q * streamlineLength + p + 1});
        }
    }
    trailIndex.push_back(0.f);
    // Taken before the placeholder index below is added, so a length of 1 keeps indexCount 0 and
    // the renderer skips its draw.
    indexCount = static_cast<uint32_t>(indices.size());
    trailIndexBuffer = vertexBuffer(context, OGL::BufferKind::VertexData, trailIndex.size() * sizeof(float),
                                    trailIndex.data());
    // An empty element buffer still gets one index, so that it exists.
    if (indices.empty())
        indices.push_back(0);
    indexBuffer =
        vertexBuffer(context, OGL::BufferKind::Indices, indices.size() * sizeof(uint32_t), indices.data());
    buildVertexArrays();
}

void StreamlinesData::seedLocal(const DataSet& dataSet, std::vector<glm::vec2>& points)
{
    // The box is the first tile's. The mask counts only when it has at least width x height bytes,
    // one per pixel, with row 0 at the north edge.
    const Tile bounds = dataSet.tiles.empty() ? Tile{} : *dataSet.tiles.front();
    const uint32_t width = dataSet.width;
    const uint32_t height = dataSet.height;
    const uint8_t* mask = dataSet.mask && dataSet.mask->byteSize() >= size_t{width} * height
                              ? dataSet.mask->data()
                              : nullptr;
    // Without a single valid pixel the search below would never end: the
    // particles then go anywhere in the box, where they never move.
    const bool anyValid = mask == nullptr || std::find_if(mask, mask + size_t{width} * height,
                                                          [](uint8_t m) { return m != 0; }) != mask + size_t{width} * height;
    // The same sequence for every local data set: alike data start alike.
    std::mt19937 engine;
    points.reserve(size_t{pointCount} + 1);
    for (uint32_t q = 0; q < particlesCount; ++q) {
        float u = 0.f;
        float v = 0.f;
        // Rejection sampling draws (u, v) until its pixel in the mask is nonzero; with no usable
        // mask the first draw is kept.
        for (;;) {
            u = uniform(engine);
            v = uniform(engine);
            if (mask == nullptr || !anyValid || width == 0 || height == 0)
                break;
            // With width 100, u 0.257 gives column 25; a u of 1.0 would give 100, which is clamped
            // to 99.
            const auto column = std::min(static_cast<uint32_t>(std::floor(width * u)), width - 1);
            const auto row = std::min(static_cast<uint32_t>(std::floor(height * v)), height - 1);
            if (mask[size_t{row} * width + column] != 0)
                break;
        }
        // u runs west to east and v north to south: with west -0.2, east 0.2 and u 0.75, the
        // longitude is 0.1.
        const glm::vec2 seed(bounds.west + u * (bounds.east - bounds.west),
                             bounds.north + v * (bounds.south - bounds.north));
        points.insert(points.end(), streamlineLength, seed);
    }
}

void StreamlinesData::buildGlobalTextures(const DataSet& dataSet)
{
    const uint32_t nx = dataSet.gcpCols;
    const uint32_t ny = dataSet.gcpRows;
    const std::vector<glm::vec3>& g = dataSet.vertices;
    const float width = static_cast<float>(dataSet.width);
    const float height = static_cast<float>(dataSet.height);
    const float m = std::max(width, height);
    // A 200 x 100 image gives (1, 2), normalized to about (0.447, 0.894). The ratio is set even
    // when the grid check below returns early, which leaves both textures null and cellArea at 1.
    ratio = width > 0.f && height > 0.f ? glm::normalize(glm::vec2(m / width, m / height)) : glm::vec2(0.f);
    if (nx < 2 || ny < 2 || g.size() < size_t{nx} * ny || width <= 0.f || height <= 0.f)
        return;

    // The cell at GCP row 1, column 1 (row 0, column 0 of a grid of two).
    const uint32_t r = std::min(1u, ny - 2);
    const uint32_t c = std::min(1u, nx - 2);
    const size_t corner = size_t{r} * nx + c;
    // The product of the cell's two edges from its corner, one along a row and one along a column,
    // each scaled by the radius.
    cellArea = (kEarthRadiusKm * glm::length(g[corner + 1] - g[corner])) *
               (kEarthRadiusKm * glm::length(g[corner + nx] - g[corner]));

    const float xSign = dataSet.xInverted ? -1.f : 1.f;
    const float ySign = dataSet.yInverted ? -1.f : 1.f;
    std::vector<float> north;
    north.reserve(size_t{nx} * ny * 2);
    for (uint32_t j = 0; j < ny; ++j) {
        for (uint32_t i = 0; i < nx; ++i) {
            const size_t k = size_t{j} * nx + i;
            const glm::vec3& p = g[k];
            const bool lastColumn = i + 1 == nx;
            const bool lastRow = j + 1 == ny;
            // The last column and row have no following neighbour, so they look back and flip the
            // sign, keeping a and b pointed toward increasing i and j. xInverted and yInverted
            // flip them again.
            const glm::vec3 rowNeighbour = lastColumn ? g[k - 1] : g[k + 1];
            const glm::vec3 columnNeighbour = lastRow ? g[k - nx] : g[k + nx];
            const float sx = (lastColumn ? -1.f : 1.f) * xSign;
            const float sy = (lastRow ? -1.f : 1.f) * ySign;
            const glm::vec3 a = safeNormalize((rowNeighbour - p) * sx);
            const glm::vec3 b = safeNormalize((columnNeighbour - p) * sy);
            // up is the part of the direction toward (0, 0, 1) that lies across p, normalized; at
            // p = (0, 0, 1) it is zero, so both stored cosines are 0.
            const glm::vec3 up = safeNormalize(glm::cross(p, glm::cross(safeNormalize(glm::vec3(0.f, 0.f, 1.f) - p), p)));
            north.insert(north.end(), {glm::dot(a, up), glm::dot(b, up)});
        }
    }
    northTexture = _context->createTexture(2);
    northTexture->create();
    northTexture->allocate2D(static_cast<int>(nx), static_cast<int>(ny), 2, OGL::ComponentType::Float, north.data());
    northTexture->setSampling(OGL::WrapMode::ClampToEdge, OGL::FilterMode::Linear);

    // Each lattice place (i / (nx - 1), j / (ny - 1)) of the image on the
    // sphere, interpolated in the GCP cell that holds it.
    std::vector<glm::vec2> place(size_t{nx} * ny);
    for (size_t k = 0; k < place.size(); ++k)
        place[k] = glm::vec2(dataSet.gcpI[k] / width, dataSet.gcpJ[k] / height);
    std::vector<float> positions;
    positions.reserve(size_t{nx} * ny * 3);
    for (uint32_t j = 0; j < ny; ++j) {
        for (uint32_t i = 0; i < nx; ++i) {
            const float targetU = static_cast<float>(i) * (width / static_cast<float>(nx - 1)) / width;
            const float targetV = static_cast<float>(j) * (height / static_cast<float>(ny - 1)) / height;
            // The cell is chosen by lattice index, clamped so the last row and column reuse the
            // last cell. s and t are not clamped, so a lattice place outside that cell's GCP span
            // is extrapolated, and a zero-width edge gives 0.
            const uint32_t row = std::min(j, ny - 2);
            const uint32_t column = std::min(i, nx - 2);
            const size_t q1 = size_t{row} * nx + column;
            const size_t q2 = q1 + 1;
            const size_t q3 = q1 + nx;
            const size_t q4 = q3 + 1;
            const float du = place[q2].x - place[q1].x;
            const float dv = place[q3].y - place[q1].y;
            const float s = du != 0.f ? (targetU - place[q1].x) / du : 0.f;
            const float t = dv != 0.f ? (targetV - place[q1].y) / dv : 0.f;
            const glm::vec3 point = glm::mix(glm::mix(g[q1], g[q2], s), glm::mix(g[q3], g[q4], s), t);
            positions.insert(positions.end(), {point.x, point.y, point.z});
        }
    }
    positionsTexture = _context->createTexture(2);
    positionsTexture->create();
    positionsTexture->allocate2D(static_cast<int>(nx), static_cast<int>(ny), 3, OGL::ComponentType::Float,
                                 positions.data());
    // Sampled between its texels: the trail programs interpolate the lattice
    // in one fetch.
    positionsTexture->setSampling(OGL::WrapMode::ClampToEdge, OGL::FilterMode::Linear);
}

void StreamlinesData::buildVertexArrays()
{
    const auto stride = static_cast<int>(sizeof(glm::vec2));
    for (int b = 0; b < 2; ++b) {
        OGL::Buffer* positions = positionBuffers[b];
        OGL::VertexArrayObject* physics = _context->createVertexArrayObject();
        physics->create();
        // Physics arrays read the same buffer twice, with attribute 1 one point after attribute 0,
        // which is why the buffers carry a spare point. Render arrays need only the point and its
        // trail index.
        physics->attach(_context->createVertexAttribArray(0, 2, positions, OGL::ComponentType::Float, stride, 0));
        physics->attach(_context->createVertexAttribArray(1, 2, positions, OGL::ComponentType::Float, stride,
                                                          sizeof(glm::vec2)));
        physics->attach(
            _context->createVertexAttribArray(2, 1, trailIndexBuffer, OGL::ComponentType::Float, sizeof(float), 0));
        physics->attach(indexBuffer);
        physicsVaos[b] = physics;

        OGL::VertexArrayObject* render = _context->createVertexArrayObject();
        render->create();
        render->attach(_context->createVertexAttribArray(0, 2, positions, OGL::ComponentType::Float, stride, 0));
        render->attach(
            _context->createVertexAttribArray(1, 1, trailIndexBuffer, OGL::ComponentType::Float, sizeof(float), 0));
        render->attach(indexBuffer);
        renderVaos[b] = render;

        // Binding each attached object while its array is bound records it in that array, so a
        // later bind of the array alone restores them all.
        for (OGL::VertexArrayObject* vao : {physics, render}) {
            vao->bind();
            for (OGL::BindableObject* object : vao->objects)
                object->bind();
            vao->unbind();
        }
    }
}
