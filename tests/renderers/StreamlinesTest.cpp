// Animated streamlines on real GL: particle buffers, re-seeding, transform
// feedback advection, and trails read back from the target.

#include "GLFixture.h"

#include "data/CollectionCfg.h"
#include "data/Grid.h"
#include "engine/BucketInfo.h"
#include "gl/Buffer.h"
#include "gl/FrameBuffer.h"
#include "gl/Transforms.h"
#include "globe/Camera.h"
#include "globe/DataSet.h"
#include "globe/GlobeVisibility.h"
#include "renderers/GPUDataBuilder.h"
#include "renderers/LocalStreamlinesColor.h"
#include "renderers/StreamlinesData.h"
#include "renderers/UVStreamlinesColor.h"
#include "renderers/UVStreamlinesFalseColors.h"
#include "runtime/FrameRequests.h"

#include <glm/geometric.hpp>

#include <chrono>
#include <cmath>

namespace {

constexpr int kTarget = 256;

// A field of two float channels (eastward, northward) holding (u, v)
// everywhere, over longitudes and latitudes -30..30 on 9 x 9 pixels, with a
// 4 x 4 grid of GCPs on every third pixel corner, north row first as the demo's.
std::unique_ptr<DataSet> uniformField(glm::vec2 uv, bool local)
{
    constexpr int kPixels = 9;
    std::vector<float> values;
    for (int i = 0; i < kPixels * kPixels; ++i)
        values.insert(values.end(), {uv.x, uv.y});
    Vorlanex::BucketInfo info;
    info.channels = 2;
    info.width = kPixels;
    info.height = kPixels;
    info.dataType = Vorlanex::BucketInfo::Float32;
    info.offsets = {0.f, 0.f};
    info.scaleFactors = {1.f, 1.f};
    info.fillValues = {-9999.f};
    Vorlanex::Grid grid;
    grid.nx = 4;
    grid.ny = 4;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            grid.gcps.push_back({30.f - 20.f * r, -30.f + 20.f * c, static_cast<uint16_t>(3 * c),
                                 static_cast<uint16_t>(3 * r)});
    Vorlanex::CollectionCfg collection;
    collection.local = local;
    GPUDataBuilder builder;
    return std::unique_ptr<DataSet>(
        builder.build(values.data(), info, collection, Vorlanex::RenderableId(), grid, 100000.f));
}

std::vector<glm::vec2> readPoints(OGL::Buffer* buffer, size_t count)
{
    std::vector<glm::vec2> points(count);
    glBindBuffer(GL_ARRAY_BUFFER, buffer->handle);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(glm::vec2)), points.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return points;
}

glm::vec3 onSphere(glm::vec2 lonLat)
{
    return {std::cos(lonLat.y) * std::cos(lonLat.x), std::cos(lonLat.y) * std::sin(lonLat.x), std::sin(lonLat.y)};
}

class StreamlinesTest : public GLTestSupport::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        if (HasFatalFailure())
            return;
        lookFrom(3.f);
    }

    // The globe's camera at that distance on the x axis, north up, and the
    // scene's visibility of it.
    void lookFrom(float distance)
    {
        camera.lookAt({distance, 0.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 1.f});
        camera.setPerspective(kTarget, kTarget);
        mvp = camera.projection * camera.view * camera.model;
        context->transforms->modelViewProjection = mvp;
        visibility.update();
    }

    std::unique_ptr<StreamlinesData> streamlines(DataSet& dataSet, uint32_t particles, uint32_t length)
    {
        dataSet.buildMesh(context.get());
        auto data = std::make_unique<StreamlinesData>();
        data->init(context.get(), 60, particles, length, &dataSet, 0.5f);
        return data;
    }

    // One frame of the renderer into a cleared target, the physics stepping
    // dt seconds; the target's red channel row after row.
    std::vector<int> frame(IRenderer& renderer, DataSet& dataSet, float dt)
    {
        makeTarget(kTarget, kTarget, OGL::ComponentType::UnsignedByte);
        const float black[4] = {0.f, 0.f, 0.f, 0.f};
        context->setClearColor(black);
        context->clear(OGL::Context::ClearColor | OGL::Context::ClearDepth);
        dataSet.streamlinesData->lastPhysicsTime = StreamlinesData::now() - static_cast<int64_t>(dt * 1e9f);
        renderer.bind(context.get(), &mvp, &state);
        renderer.draw(context.get(), &dataSet);
        std::vector<uint8_t> rgba(size_t{kTarget} * kTarget * 4);
        glReadPixels(0, 0, kTarget, kTarget, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<int> red(size_t{kTarget} * kTarget);
        for (size_t p = 0; p < red.size(); ++p)
            red[p] = rgba[p * 4];
        return red;
    }

    Camera camera;
    GlobeVisibility visibility{&camera};
    glm::mat4 mvp{1.f};
    RenderingState state;
};

// Lit pixels of a picture: how many, their centroid, and the centroid
// weighted by brightness.
struct Lit {
    int count = 0;
    glm::vec2 centroid{0.f};
    glm::vec2 brightCentroid{0.f};
};

Lit lit(const std::vector<int>& red)
{
    Lit out;
    float weight = 0.f;
    for (int y = 0; y < kTarget; ++y) {
        for (int x = 0; x < kTarget; ++x) {
            const int value = red[size_t(y) * kTarget + x];
            if (value == 0)
                continue;
            ++out.count;
            out.centroid += glm::vec2(x, y);
            out.brightCentroid += static_cast<float>(value) * glm::vec2(x, y);
            weight += static_cast<float>(value);
        }
    }
    if (out.count > 0) {
        out.centroid /= static_cast<float>(out.count);
        out.brightCentroid /= weight;
    }
    return out;
}

} // namespace

TEST_F(StreamlinesTest, CountsAreClampedAndZeroCountsBuildNothing)
{
    struct Case {
        uint32_t particles, length;
        uint32_t expectedParticles, expectedLength, indices;
    };
    const std::vector<Case> cases = {
        {100, 50, 100, 50, 100 * 49 * 2},
        {10, 1, 10, 1, 0},
        {0, 16, 0, 16, 0},
        {16, 0, 16, 0, 0},
    };
    for (bool local : {true, false}) {
        for (const Case& c : local ? cases : std::vector<Case>{{70000, 200, 65536, 128, 65536 * 127 * 2}}) {
            SCOPED_TRACE(testing::Message() << (local ? "local " : "global ") << c.particles << " x " << c.length);
            std::unique_ptr<DataSet> dataSet = uniformField({1.f, 0.f}, local);
            std::unique_ptr<StreamlinesData> data = streamlines(*dataSet, c.particles, c.length);
            EXPECT_EQ(data->particlesCount, c.expectedParticles);
            EXPECT_EQ(data->streamlineLength, c.expectedLength);
            EXPECT_EQ(data->indexCount, c.indices);
            const uint32_t points = c.expectedParticles * c.expectedLength;
            EXPECT_EQ(data->drawable(), points > 0);
            if (points == 0) {
                EXPECT_EQ(data->positionBuffers[0], nullptr);
                continue;
            }
            // The feedback pass reads each point with the one after it: one more point.
            for (OGL::Buffer* buffer : data->positionBuffers)
                EXPECT_EQ(buffer->size, (points + 1) * sizeof(glm::vec2));
            EXPECT_EQ(data->trailIndexBuffer->size, (points + 1) * sizeof(float));
        }
    }
}

TEST_F(StreamlinesTest, LocalReseedingWalksThroughEveryParticle)
{
    struct Case {
        uint32_t particles, length;
        std::vector<uint32_t> cursors; // after each frame
        std::vector<bool> wraps;
    };
    const std::vector<Case> cases = {
        {100, 50, {0, 0}, {true, true}},
        {1000, 100, {100, 200, 300, 400, 500, 600, 700, 800, 900, 0, 100}, {false, false, false, false, false, false,
                                                                             false, false, false, true, false}},
        {300, 128, {78, 156, 234, 0}, {false, false, false, true}},
    };
    LocalStreamlinePhysics physics;
    physics.init(context.get(), &visibility);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.particles << " x " << c.length);
        std::unique_ptr<DataSet> dataSet = uniformField({1.f, 0.f}, true);
        std::unique_ptr<StreamlinesData> data = streamlines(*dataSet, c.particles, c.length);
        for (size_t f = 0; f < c.cursors.size(); ++f) {
            data->lastWrapTime = 0;
            physics.respawn(*data);
            EXPECT_EQ(data->respawnCursor, c.cursors[f]) << "frame " << f;
            EXPECT_EQ(data->lastWrapTime != 0, c.wraps[f]) << "frame " << f;
        }
    }

    // Two local data sets alike start alike.
    std::unique_ptr<DataSet> first = uniformField({1.f, 0.f}, true);
    std::unique_ptr<DataSet> second = uniformField({1.f, 0.f}, true);
    auto a = streamlines(*first, 50, 4);
    auto b = streamlines(*second, 50, 4);
    EXPECT_EQ(readPoints(a->positionBuffers[0], 200), readPoints(b->positionBuffers[0], 200));
}

// Re-seeded particles land where the camera looks: every trail point of a
// seeded particle, as a local data set's longitude and latitude, lies on the
// side of the globe facing the camera and projects into the view (the edges
// of the seeded area are great circles through the view's corners, a little
// beyond the screen's straight edges), both when the globe fills the screen
// and when the whole cap facing the camera is in view.
TEST_F(StreamlinesTest, LocalParticlesAreReseededInsideTheView)
{
    for (float distance : {1.5f, 3.f}) {
        SCOPED_TRACE(testing::Message() << "distance " << distance);
        lookFrom(distance);
        EXPECT_EQ(visibility.wholeCapInView, distance > 2.f);
        LocalStreamlinePhysics physics;
        physics.init(context.get(), &visibility);
        std::unique_ptr<DataSet> dataSet = uniformField({1.f, 0.f}, true);
        std::unique_ptr<StreamlinesData> data = streamlines(*dataSet, 200, 8);
        physics.respawn(*data);
        std::vector<glm::vec2> points = readPoints(data->positionBuffers[data->current], 200 * 8);
        size_t onScreen = 0;
        for (size_t p = 0; p < points.size(); ++p) {
            const glm::vec3 point = onSphere(points[p]);
            ASSERT_GT(glm::dot(point, camera.position()), 1.f - 1e-4f) << "point " << p << " is behind the horizon";
            glm::vec4 clip = mvp * glm::vec4(point, 1.f);
            glm::vec2 ndc = glm::abs(glm::vec2(clip) / clip.w);
            ASSERT_LE(std::max(ndc.x, ndc.y), 1.1f) << "point " << p;
            onScreen += std::max(ndc.x, ndc.y) <= 1.f ? 1 : 0;
            if (p % 8 != 0) {
                ASSERT_EQ(points[p], points[p - p % 8]) << "a trail starts as one point";
            }
        }
        EXPECT_GT(onScreen, points.size() * 9 / 10);
    }
}

TEST_F(StreamlinesTest, GlobalReseedingSharesOutTheVisibleRectangles)
{
    UVStreamlinePhysics physics;
    physics.init(context.get());
    context->metresPerPixel = 1.f; // close up: every rectangle wants its whole share
    std::unique_ptr<DataSet> dataSet = uniformField({1.f, 0.f}, false);

    // Three rectangles, 20 points a trail: at most floor(500 / 3) particles each.
    std::unique_ptr<StreamlinesData> data = streamlines(*dataSet, 2000, 20);
    dataSet->visibleRegions = {{0, 0, 1, 1}, {2, 0, 3, 1}, {0, 2, 3, 3}};
    physics.respawn(context.get(), *data, *dataSet);
    EXPECT_EQ(data->respawnCursor, 3u * 166);
    std::vector<glm::vec2> points = readPoints(data->positionBuffers[data->current], 3 * 166 * 20);
    // GCP column or row 1 is pixel 3 of 9, 2 is pixel 6: the rectangles' places.
    const float third = 1.f / 3.f + 1e-6f;
    const std::array<glm::vec4, 3> boxes = {glm::vec4(0.f, 0.f, third, third), glm::vec4(2.f * third - 2e-6f, 0.f, 1.f, third),
                                            glm::vec4(0.f, 2.f * third - 2e-6f, 1.f, 1.f)};
    for (size_t p = 0; p < points.size(); ++p) {
        const glm::vec4& box = boxes[p / (166 * 20)];
        ASSERT_TRUE(points[p].x >= box.x && points[p].x <= box.z && points[p].y >= box.y && points[p].y <= box.w)
            << "point " << p << " at " << points[p].x << ", " << points[p].y;
    }

    // The cursor starts again before the last particle, which keeps its seed.
    std::unique_ptr<StreamlinesData> few = streamlines(*dataSet, 10, 4);
    const std::vector<glm::vec2> seeded = readPoints(few->positionBuffers[few->current], 40);
    dataSet->visibleRegions = {{0, 0, 3, 3}};
    few->lastWrapTime = 0;
    physics.respawn(context.get(), *few, *dataSet);
    EXPECT_EQ(few->respawnCursor, 0u);
    EXPECT_NE(few->lastWrapTime, 0);
    const std::vector<glm::vec2> after = readPoints(few->positionBuffers[few->current], 40);
    EXPECT_NE(std::vector<glm::vec2>(after.begin(), after.begin() + 36),
              std::vector<glm::vec2>(seeded.begin(), seeded.begin() + 36));
    EXPECT_EQ(std::vector<glm::vec2>(after.begin() + 36, after.end()),
              std::vector<glm::vec2>(seeded.begin() + 36, seeded.end()));
}

TEST_F(StreamlinesTest, AGlobalDataSetOutOfViewIsLeftAlone)
{
    UVStreamlinesColor renderer;
    renderer.init(context.get());
    state.color = {1.f, 1.f, 1.f};
    std::unique_ptr<DataSet> dataSet = uniformField({10.f, 0.f}, false);
    dataSet->streamlinesData = streamlines(*dataSet, 50, 8);
    StreamlinesData& data = *dataSet->streamlinesData;
    dataSet->visibleRegions.clear();
    const std::vector<glm::vec2> before = readPoints(data.positionBuffers[0], 400);
    const int64_t times[3] = {data.lastRespawnTime, data.lastWrapTime, data.createdTime};
    const std::vector<int> picture = frame(renderer, *dataSet, 0.1f);
    EXPECT_EQ(lit(picture).count, 0);
    EXPECT_EQ(data.current, 0u);
    EXPECT_EQ(data.respawnCursor, 0u);
    EXPECT_EQ(data.lastRespawnTime, times[0]);
    EXPECT_EQ(data.lastWrapTime, times[1]);
    EXPECT_EQ(data.createdTime, times[2]);
    EXPECT_EQ(readPoints(data.positionBuffers[0], 400), before);
}

// One particle, its trail fading from the tail to the head: between two frames
// the trail moves with the field, and its bright end leads.
TEST_F(StreamlinesTest, TrailsMoveWithTheFieldAndTheBrightHeadLeads)
{
    struct Case {
        const char* what;
        glm::vec2 field;
        glm::vec2 screen;
        bool local;
    };
    const std::vector<Case> cases = {
        {"eastward, global", {10.f, 0.f}, {1.f, 0.f}, false},
        {"northward, global", {0.f, 10.f}, {0.f, 1.f}, false},
        {"westward, local", {-10.f, 0.f}, {-1.f, 0.f}, true},
        {"southward, local", {0.f, -10.f}, {0.f, -1.f}, true},
    };
    UVStreamlinesColor global;
    global.init(context.get());
    LocalStreamlinesColor local(&visibility);
    local.init(context.get());
    state.color = {1.f, 1.f, 1.f};
    state.rangeMax = 100.f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<DataSet> dataSet = uniformField(c.field, c.local);
        dataSet->streamlinesData = streamlines(*dataSet, 1, 16);
        StreamlinesData& data = *dataSet->streamlinesData;
        data.respawnCursor = 0;
        dataSet->visibleRegions = {{0, 0, 3, 3}};
        // The particle in the middle of the field.
        const glm::vec2 middle = c.local ? glm::vec2(0.f, 0.f) : glm::vec2(0.5f, 0.5f);
        data.respawn(0, 1, std::vector<glm::vec2>(16, middle));
        IRenderer& renderer = c.local ? static_cast<IRenderer&>(local) : global;
        // Nothing re-seeded, so that the particle stays ours: a local data set
        // re-seeds its one particle every frame, unless it has no view to
        // re-seed in; a global one re-seeds nothing at a distant view.
        local.physics.visibility = nullptr;
        context->metresPerPixel = c.local ? dataSet->resolution : 1e12f;
        // Both steps cover 0.2 data pixels at a tenth of rangeMax (a local step
        // 8 x 5 x dt at the data's resolution, a global one 40 x dt): about
        // 1.3 degrees.
        const float dt = 0.05f;
        Lit before;
        for (int f = 0; f < 20; ++f)
            before = lit(frame(renderer, *dataSet, dt));
        const Lit after = lit(frame(renderer, *dataSet, dt));
        ASSERT_GT(before.count, 5);
        ASSERT_GT(after.count, 5);
        EXPECT_GT(glm::dot(after.centroid - before.centroid, c.screen), 1.f)
            << "moved by " << (after.centroid - before.centroid).x << ", " << (after.centroid - before.centroid).y;
        EXPECT_GT(glm::dot(after.brightCentroid - after.centroid, c.screen), 1.f)
            << "bright end at " << (after.brightCentroid - after.centroid).x << ", "
            << (after.brightCentroid - after.centroid).y;

        // A frame sooner than the next step draws the trails as they are.
        const uint32_t current = data.current;
        const Lit again = lit(frame(renderer, *dataSet, 0.001f));
        EXPECT_EQ(data.current, current);
        EXPECT_EQ(again.centroid, after.centroid);
    }
}

// Seen from the other side of the globe, the same trail is hidden by it and
// not drawn at all.
TEST_F(StreamlinesTest, TrailsOnTheFarSideAreNotDrawn)
{
    UVStreamlinesColor renderer;
    renderer.init(context.get());
    state.color = {1.f, 1.f, 1.f};
    state.rangeMax = 100.f;
    context->metresPerPixel = 1e12f;
    std::unique_ptr<DataSet> dataSet = uniformField({10.f, 0.f}, false);
    dataSet->streamlinesData = streamlines(*dataSet, 50, 16);
    dataSet->visibleRegions = {{0, 0, 3, 3}};
    for (float distance : {3.f, -3.f}) {
        lookFrom(distance);
        int count = 0;
        for (int f = 0; f < 10; ++f)
            count = lit(frame(renderer, *dataSet, 0.05f)).count;
        EXPECT_EQ(count > 0, distance > 0.f) << "camera at " << distance;
    }
}

TEST_F(StreamlinesTest, ASingleTrailPointIsAdvancedButNotDrawn)
{
    UVStreamlinesFalseColors renderer;
    renderer.init(context.get());
    std::unique_ptr<DataSet> dataSet = uniformField({10.f, 0.f}, false);
    dataSet->streamlinesData = streamlines(*dataSet, 4, 1);
    dataSet->visibleRegions = {{0, 0, 3, 3}};
    state.rangeMax = 10.f;
    context->metresPerPixel = 1e12f;
    StreamlinesData& data = *dataSet->streamlinesData;
    const std::vector<glm::vec2> seeded = readPoints(data.positionBuffers[0], 4);
    EXPECT_EQ(lit(frame(renderer, *dataSet, 0.05f)).count, 0);
    const std::vector<glm::vec2> advanced = readPoints(data.positionBuffers[1], 4);
    for (size_t p = 0; p < 4; ++p)
        EXPECT_GT(advanced[p].x, seeded[p].x) << p;
}

// Trails move on by themselves: each drawn frame asks a resting window for
// the frame of their next step, no sooner; a data set out of view asks nothing.
TEST_F(StreamlinesTest, DrawnTrailsAskForTheFrameOfTheirNextStep)
{
    using Clock = Vorlanex::FrameRequests::Clock;
    constexpr auto step = std::chrono::nanoseconds(StreamlinesData::kStepNanoseconds);
    Vorlanex::FrameRequests& requests = Vorlanex::FrameRequests::instance();
    UVStreamlinesColor renderer;
    renderer.init(context.get());
    state.rangeMax = 100.f;
    context->metresPerPixel = 1e12f;
    std::unique_ptr<DataSet> dataSet = uniformField({10.f, 0.f}, false);
    dataSet->streamlinesData = streamlines(*dataSet, 4, 16);
    struct StepCase {
        const char* what;
        float sinceLastStep;
        bool inView;
        bool asks;
    };
    const StepCase cases[] = {
        {"a step due", 0.05f, true, true},
        {"sooner than the next step", 0.001f, true, true},
        {"out of view", 0.05f, false, false},
    };
    for (const StepCase& row : cases) {
        SCOPED_TRACE(row.what);
        dataSet->visibleRegions.clear();
        if (row.inView)
            dataSet->visibleRegions = {{0, 0, 3, 3}};
        requests.clear();
        const auto before = Clock::now();
        frame(renderer, *dataSet, row.sinceLastStep);
        const auto after = Clock::now();
        const auto due = requests.due();
        if (!row.asks) {
            EXPECT_EQ(due, Clock::time_point::max());
            continue;
        }
        // A step from the last one, which is now or a millisecond ago: the
        // frames in between draw the trails as they are.
        EXPECT_GE(due, before + step - std::chrono::milliseconds(2));
        EXPECT_LE(due, after + step);
    }
    requests.clear();
}
