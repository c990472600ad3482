#pragma once

#include <glm/vec2.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

namespace OGL {
class Buffer;
class Context;
class DrawMode;
class Texture;
class VertexArrayObject;
}
class DataSet;

// The GPU state of one data set drawn as animated streamlines: particlesCount
// trails of streamlineLength points each, advected on the GPU. Every frame one
// transform-feedback pass reads the trails from positionBuffers[current] and
// writes them advanced into positionBuffers[next]; the trails are drawn from
// next, then the two swap. Point p of particle q is at q x streamlineLength + p
// in every per-point buffer; the head is the last point, p = streamlineLength - 1,
// and every other point takes the place of the one after it at each step.
//
// Local data sets (DataSet::local) keep points as longitude and latitude in
// radians inside the data set's box; the others keep them as places (u, v) of
// the data image, set on the sphere through positionsTexture.
//
// Owned by its data set; main thread only (GL objects).
class StreamlinesData {
public:
    // The counts the control protocol lets through; larger ones are clamped here too.
    static constexpr uint32_t kMaxParticles = 65536;
    static constexpr uint32_t kMaxLength = 128;

    StreamlinesData();
    virtual ~StreamlinesData();
    StreamlinesData(const StreamlinesData&) = delete;
    StreamlinesData& operator=(const StreamlinesData&) = delete;

    // Builds every buffer, texture and vertex array, and seeds the particles.
    // With no particle or no point per trail nothing is built and nothing is
    // ever drawn.
    void init(OGL::Context* context, uint8_t ttl, uint32_t particles, uint32_t length, DataSet* dataSet,
              float spring);
    bool drawable() const { return pointCount > 0; }

    // Trails advance at most this often: a faster frame draws them as they
    // are, so that a trail's length on screen does not shrink with the frame
    // rate (its points are the head's places at the last steps).
    static constexpr int64_t kStepNanoseconds = 1'000'000'000 / 30;
    // Whether a step is due: the previous one is at least kStepNanoseconds old.
    bool stepDue() const;
    // When the next step is due; one that is due already (its pass could not
    // run) is tried again a step from now.
    std::chrono::steady_clock::time_point nextStepTime() const;
    // Seconds since the previous physics pass, which is now.
    float timeStep();
    // The physics pass once its program is bound: rasterizer off, the trails
    // of positionBuffers[current] advanced into positionBuffers[next] by
    // transform feedback, as drawMode's points.
    void advect(OGL::Context* context, OGL::DrawMode* drawMode);
    // Writes the trails of count particles from particle first, streamlineLength
    // points each, into positionBuffers[current].
    void respawn(uint32_t first, uint32_t count, const std::vector<glm::vec2>& points);

    // Nanoseconds of the steady clock: a change of the system clock neither
    // freezes nor jumps the animation.
    static int64_t now();

    uint32_t respawnCursor = 0;
    uint32_t pointCount = 0;
    uint32_t particlesCount = 0;
    uint32_t streamlineLength = 0;
    uint8_t particlesTTL = 0;
    float streamlineSpring = 1.f;
    uint32_t indexCount = 0;
    OGL::Buffer* trailIndexBuffer = nullptr; // place of each point in its trail
    OGL::Buffer* indexBuffer = nullptr;      // line segments of every trail
    // pointCount + 1 points each: the feedback pass reads every point together
    // with the one after it.
    std::array<OGL::Buffer*, 2> positionBuffers{};
    std::array<OGL::VertexArrayObject*, 2> physicsVaos{};
    std::array<OGL::VertexArrayObject*, 2> renderVaos{};
    uint32_t current = 0;
    uint32_t next = 1;
    int64_t lastPhysicsTime = 0;
    int64_t lastRespawnTime = 0;
    int64_t createdTime = 0;
    int64_t lastWrapTime = 0;
    // Global data sets only.
    OGL::Texture* positionsTexture = nullptr; // sphere point of each lattice place
    OGL::Texture* northTexture = nullptr;     // cosines of the grid's directions with north
    std::vector<glm::vec2> seeds;
    glm::vec2 ratio{0.f};
    float cellArea = 1.f; // km², of one GCP cell
    float westLongitude = 0.f;

private:
    void seedLocal(const DataSet& dataSet, std::vector<glm::vec2>& points);
    void buildGlobalTextures(const DataSet& dataSet);
    void buildVertexArrays();

    OGL::Context* _context = nullptr;
};
