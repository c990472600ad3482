// Lines on the globe drawn for real: data polylines (trajectories) as
// screen-space meshes, user polylines as great-circle arcs, and the handles
// of a polyline under edition.

#include "RendererFixture.h"

#include "gl/Buffer.h"
#include "gl/Context.h"
#include "gl/FrameBuffer.h"
#include "gl/Transforms.h"
#include "globe/AnchorPoolNode.h"
#include "globe/EditablePolyline.h"
#include "globe/Ellipsoid.h"
#include "globe/PickingTarget.h"
#include "globe/PolylineAnchor.h"
#include "renderers/Polyline.h"
#include "renderers/PolylineColor.h"
#include "renderers/PolylinePicking.h"
#include "renderers/ScreenQuadColor.h"
#include "renderers/TrajectoryColor.h"
#include "renderers/TrajectoryFalseColors.h"
#include "renderers/TrajectoryPicking.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <limits>

using RendererTestSupport::RendererTest;

namespace {

// Side in pixels of the colour targets these tests draw to.
constexpr int kTarget = 256;
// Degrees-to-radians factor.
constexpr float kDegree = 0.017453292f;

// A point on the globe for a longitude and latitude given in degrees.
glm::vec3 sphere(float lonDegrees, float latDegrees)
{
    return lonLatToCartesian(lonDegrees * kDegree, latDegrees * kDegree);
}

class LineTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        if (HasFatalFailure())
            return;
        // From distance 3 on the x axis, north up, a 60-degree view: east is
        // +x on the target, north +y, about 2 pixels a degree.
        mvp = glm::perspective(glm::radians(60.f), 1.f, 0.1f, 10.f) *
              glm::lookAt(glm::vec3(3.f, 0.f, 0.f), glm::vec3(0.f), glm::vec3(0.f, 0.f, 1.f));
        // The same matrix is stored in the transforms, so renderers that read the camera from
        // there see the one passed to bind.
        context->transforms->modelViewProjection = mvp;
        // An 8 by 8 picking target, in which each user polyline registers its id.
        picking = std::make_unique<PickingTarget>(context.get(), 8, 8);
    }

    void TearDown() override
    {
        picking.reset();
        RendererTest::TearDown();
    }

    // Makes a fresh kTarget-square RGBA8 target and clears colour to transparent black, along with
    // depth, so each draw starts from empty pixels.
    void clear()
    {
        makeTarget(kTarget, kTarget, OGL::ComponentType::UnsignedByte);
        const float black[4] = {0.f, 0.f, 0.f, 0.f};
        context->setClearColor(black);
        context->clear(OGL::Context::ClearColor | OGL::Context::ClearDepth);
    }

    // Projects to clip space, divides by w, and maps normalised coordinates from -1..1 onto
    // 0..kTarget. For example, longitude 0, latitude 0 lands at (128, 128).
    glm::ivec2 onTarget(float lon, float lat) const
    {
        glm::vec4 clip = mvp * glm::vec4(sphere(lon, lat), 1.f);
        return glm::ivec2((glm::vec2(clip) / clip.w * 0.5f + 0.5f) * static_cast<float>(kTarget));
    }

    // Lit pixels of the column through p, within reach pixels of it.
    static int litAcross(glm::ivec2 p, int reach)
    {
        int count = 0;
        // Scans the 2 * reach + 1 pixels of p's column and counts those with non-zero alpha.
        // Across a horizontal line, that count is the line's width in pixels.
        for (int y = p.y - reach; y <= p.y + reach; ++y)
            count += rgba8(p.x, y)[3] > 0 ? 1 : 0;
        return count;
    }

    // The brightest pixel within reach of p, by its sum of channels.
    static std::array<int, 4> brightestNear(glm::ivec2 p, int reach)
    {
        // Starting from all zeros means an empty neighbourhood returns {0, 0, 0, 0}. On ties, the
        // first pixel scanned is kept.
        std::array<int, 4> best{};
        for (int y = p.y - reach; y <= p.y + reach; ++y) {
            for (int x = p.x - reach; x <= p.x + reach; ++x) {
                std::array<int, 4> c = rgba8(x, y);
                if (c[0] + c[1] + c[2] + c[3] > best[0] + best[1] + best[2] + best[3])
                    best = c;
            }
        }
        return best;
    }

    // Builds a data polyline from points in degrees, converted to radians. The values go into
    // channel 0 (left alone when the list is empty), then the valid flags are set and the geometry
    // is built.
    std::unique_ptr<Polyline> trajectory(const std::vector<glm::vec2>& degrees, std::vector<float> values,
                                         std::vector<bool> valid)
    {
        auto line = std::make_unique<Polyline>(Vorlanex::RenderableId(), Pickable::PickableFlag | Pickable::LoadedData,
                                               context.get());
        for (const glm::vec2& p : degrees)
            line->points.emplace_back(p.x * kDegree, p.y * kDegree);
        if (!values.empty())
            line->values[0] = std::move(values);
        line->valid = std::move(valid);
        line->buildGeometry();
        return line;
    }

    std::unique_ptr<EditablePolyline> userPolyline(const std::vector<glm::vec3>& points)
    {
        // Initialises the shape against the fixture's picking target and registers it in the
        // target's ids, which gives it its picking colour.
        auto shape = std::make_unique<EditablePolyline>(Vorlanex::RenderableId(true, 1, 2, 1, 1, 0),
                                                        Pickable::PickableFlag | Pickable::Deletable);
        shape->init(context.get(), picking.get());
        shape->points = points;
        picking->ids.assign(shape.get());
        return shape;
    }

    glm::mat4 mvp{1.f};
    std::unique_ptr<PickingTarget> picking;
};

// Allows one unit per channel for rounding between float colours and bytes.
void expectColour(const std::array<int, 4>& actual, const std::array<int, 4>& expected)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1) << "channel " << i;
}

} // namespace

TEST_F(LineTest, TrajectoryMeshesFollowGreatCirclesAndSkipInvalidPoints)
{
    struct Case {
        const char* what;
        std::vector<glm::vec2> points; // degrees
        std::vector<bool> valid;
        uint32_t meshPoints; // after subdivision
        uint32_t indices;
    };
    // Each case lists mesh points after subdivision and six indices per drawn segment (two
    // triangles). For example, three mesh points with no invalid flags give 2 * 6 = 12. An invalid
    // middle point removes both segments that touch it, while an invalid last point removes
    // neither.
    const std::vector<Case> cases = {
        {"12 degrees: halved", {{0.f, 40.f}, {12.f, 40.f}}, {}, 3, 12},
        {"7 degrees: whole", {{0.f, 0.f}, {7.f, 0.f}}, {}, 2, 6},
        {"one point: nothing", {{0.f, 0.f}}, {}, 1, 0},
        {"across the date line: 71 parts of 2 degrees", {{179.f, 0.f}, {-179.f, 0.f}}, {}, 72, 71 * 6},
        {"middle point invalid: no segment", {{0.f, 0.f}, {1.f, 0.f}, {2.f, 0.f}}, {true, false, true}, 3, 0},
        {"last point invalid: both segments", {{0.f, 0.f}, {1.f, 0.f}, {2.f, 0.f}}, {true, true, false}, 3, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Polyline> line = trajectory(c.points, std::vector<float>(c.points.size(), 1.f), c.valid);
        const uint32_t m = c.meshPoints;
        // Four vertices per mesh point plus eight more, at three floats each: for m = 3, that is
        // 20 vertices, or 240 bytes. The side buffer holds two floats per vertex, and the value
        // buffer 4m - 4 floats when there are at least two points (8 floats for m = 3).
        EXPECT_EQ(line->positionBuffer->size, (4 * m + 8) * 3 * sizeof(float));
        EXPECT_EQ(line->sideBuffer->size, 4 * m * 2 * sizeof(float));
        EXPECT_EQ(line->valueBuffer->size, m >= 2 ? (4 * m - 4) * sizeof(float) : 0u);
        EXPECT_EQ(line->indexCount, c.indices);

        // Reads the uploaded positions back from the GL buffer to check the geometry itself.
        std::vector<glm::vec3> positions(4 * m + 8);
        glBindBuffer(GL_ARRAY_BUFFER, line->positionBuffer->handle);
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(positions.size() * sizeof(glm::vec3)),
                           positions.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        const glm::vec3 first = sphere(c.points.front().x, c.points.front().y);
        const glm::vec3 last = sphere(c.points.back().x, c.points.back().y);
        // The first and last vertices must be the first and last input points.
        EXPECT_LT(glm::distance(positions[0], first), 1e-5f);
        EXPECT_LT(glm::distance(positions.back(), last), 1e-5f);
        // Subdivided points lie on the short arc between the ends.
        const float arc = std::acos(glm::dot(first, last));
        // Runs only for cases without valid flags. Interior mesh point k is read at vertex 6 + 4(k
        // - 1), and it lies on the short arc when its angles to both ends add up to the whole arc.
        for (uint32_t k = 1; k + 1 < m && c.valid.empty(); ++k) {
            const glm::vec3& p = positions[6 + 4 * (k - 1)];
            EXPECT_NEAR(glm::length(p), 1.f, 1e-5f);
            // std::min keeps each dot product at or below 1, since rounding just above it would
            // make acos return NaN.
            EXPECT_NEAR(std::acos(std::min(1.f, glm::dot(p, first))) + std::acos(std::min(1.f, glm::dot(p, last))),
                        arc, 1e-4f)
                << "point " << k;
        }
    }
}

TEST_F(LineTest, APositionFarOffTheGlobeKeepsTheMeshBounded)
{
    // Positions come from plug-ins and control clients: an invalid point may
    // hold a fill value, a corrupt one anything at all. Two turns of the
    // globe in parts of 5 degrees at most, whatever the step.
    for (float longitude : {1e7f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()}) {
        // The middle point is flagged invalid but still holds the bad longitude.
        SCOPED_TRACE(longitude);
        std::unique_ptr<Polyline> line = trajectory({{0.f, 0.f}, {longitude, 0.f}, {1.f, 0.f}}, {1.f, 1.f, 1.f},
                                                    {true, false, true});
        // The limit is 1 + 2 * 144 mesh points: two segments of at most 144 parts of 5 degrees
        // each, that is, two turns of the globe in all.
        EXPECT_LE(line->positionBuffer->size, (4 * (1 + 2 * 144) + 8) * 3 * sizeof(float));
        // At most six indices for each of those 2 * 144 parts.
        EXPECT_LE(line->indexCount, 2u * 144 * 6);
    }
}

// A trajectory in its colormap's colours, broken around an invalid point,
// picked in its id colour, and as wide as the line thickness.
TEST_F(LineTest, TrajectoriesAreColouredBrokenPickedAndThickened)
{
    // Along the equator, values 0 to 1 from west to east; the middle point invalid.
    std::unique_ptr<Polyline> line =
        trajectory({{-20.f, 0.f}, {-10.f, 0.f}, {0.f, 0.f}, {10.f, 0.f}, {20.f, 0.f}}, {0.f, 0.25f, 0.5f, 0.75f, 1.f},
                   {true, true, false, true, true});
    // Picking colour 7, 8, 9 in byte units, read back below.
    line->pickingColor = glm::vec3(7.f, 8.f, 9.f) / 255.f;

    TrajectoryFalseColors coloured;
    coloured.init(context.get());
    coloured.thickness = 3.f;
    RenderingState state;
    // A two-entry colormap from red to blue over the range 0 to 1; the brightest pixels near -15
    // and +15 degrees must be pure red and pure blue.
    state.colormapTexture = colormap({255, 0, 0, 0, 0, 255});
    state.rangeMin = 0.f;
    state.rangeMax = 1.f;
    clear();
    coloured.bind(context.get(), &mvp, &state);
    coloured.draw(context.get(), line.get());
    EXPECT_EQ(brightestNear(onTarget(-15.f, 0.f), 2), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(brightestNear(onTarget(15.f, 0.f), 2), (std::array<int, 4>{0, 0, 255, 255}));
    // Nothing from 5 degrees west to 5 degrees east of the invalid point.
    for (float lon : {-3.f, 0.f, 3.f})
        EXPECT_EQ(brightestNear(onTarget(lon, 0.f), 2), (std::array<int, 4>{0, 0, 0, 0})) << lon;

    TrajectoryPicking picked;
    picked.init(context.get());
    clear();
    picked.bind(context.get(), &mvp);
    picked.draw(context.get(), line.get());
    // The picking pass writes the polyline's pickingColor at full alpha.
    EXPECT_EQ(brightestNear(onTarget(-15.f, 0.f), 2), (std::array<int, 4>{7, 8, 9, 255}));

    TrajectoryColor plain;
    plain.init(context.get());
    // The plain pass draws in state.color, white here, with no colormap.
    state.colormapTexture = nullptr;
    state.color = {1.f, 1.f, 1.f};
    for (float thickness : {1.f, 5.f}) {
        plain.thickness = thickness;
        clear();
        plain.bind(context.get(), &mvp, &state);
        plain.draw(context.get(), line.get());
        // A reach of 8 scans 17 pixels, enough to span a 5-pixel line, and the lit count must be
        // within one of the thickness.
        EXPECT_NEAR(litAcross(onTarget(15.f, 0.f), 8), thickness, 1.f) << "thickness " << thickness;
    }
}

// A user polyline follows great circles: between two points at latitude 30,
// 80 degrees apart, its middle passes near latitude 37, not along latitude 30.
TEST_F(LineTest, UserPolylinesAreGreatCircleArcsPickedAndThickened)
{
    std::unique_ptr<EditablePolyline> shape = userPolyline({sphere(-40.f, 30.f), sphere(40.f, 30.f)});
    // The great circle through two points at latitude 30 and longitudes plus and minus 40 peaks at
    // longitude 0. There, tan(lat) = tan 30 / cos 40 ≈ 0.577 / 0.766 ≈ 0.754, so the latitude is
    // about 37.0 degrees.
    const float middleLatitude = std::atan(std::tan(30.f * kDegree) / std::cos(40.f * kDegree)) / kDegree;
    const glm::ivec2 middle = onTarget(0.f, middleLatitude);
    const glm::ivec2 parallel = onTarget(0.f, 30.f);
    // More than 8 pixels apart, so probes of reach 2 around the arc's middle and around the
    // parallel cannot overlap.
    ASSERT_GT(middle.y - parallel.y, 8);

    PolylineColor renderer;
    renderer.init(context.get());
    RenderingState state;
    state.color = {0.2f, 0.4f, 0.6f};
    state.opacity = 1.f;
    struct Case {
        int32_t state;
        bool hovered;
        glm::vec3 colour;
    };
    // Colour for each state and hover pair. State 7 is none of the named states and is expected in
    // grey.
    const std::vector<Case> cases = {
        {Pickable::Normal, false, state.color},        {Pickable::Normal, true, {0.f, 1.f, 1.f}},
        {Pickable::Selected, false, {1.f, 1.f, 0.f}}, {Pickable::Selected, true, {1.f, 0.5f, 0.f}},
        {Pickable::InEdition, false, {1.f, 0.f, 1.f}}, {Pickable::InEdition, true, {1.f, 0.f, 1.f}},
        {7, false, {0.5f, 0.5f, 0.5f}},
    };
    renderer.thickness = 3.f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " hovered " << c.hovered);
        shape->state = c.state;
        shape->hovered = c.hovered;
        clear();
        renderer.bind(context.get(), &mvp, &state);
        renderer.draw(context.get(), shape.get());
        // Adding 0.5 rounds to the nearest byte: 0.2 * 255 = 51, plus 0.5 gives 51.5, truncated to
        // 51.
        const glm::ivec3 expected(c.colour * 255.f + 0.5f);
        const std::array<int, 4> drawn = brightestNear(middle, 2);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(drawn[i], expected[i], 1) << "channel " << i;
        // An empty parallel shows the segment was drawn as an arc, not along latitude 30.
        EXPECT_EQ(brightestNear(parallel, 2), (std::array<int, 4>{0, 0, 0, 0}));
    }

    shape->state = Pickable::Normal;
    shape->hovered = false;
    // In the normal state, width is measured over a 21-pixel column at the arc's middle.
    for (float thickness : {1.f, 7.f}) {
        renderer.thickness = thickness;
        clear();
        renderer.bind(context.get(), &mvp, &state);
        renderer.draw(context.get(), shape.get());
        EXPECT_NEAR(litAcross(middle, 10), thickness, 1.f) << "thickness " << thickness;
    }

    // Picked in its id colour over a band a little wider than drawn.
    PolylinePicking picked;
    picked.init(context.get());
    picked.thickness = 1.f;
    clear();
    picked.bind(context.get(), &mvp);
    picked.draw(context.get(), shape.get());
    // The shape's picking colour as bytes, compared with the pixel at the arc's middle.
    const glm::ivec3 id(shape->pickingColor * 255.f + 0.5f);
    EXPECT_EQ(brightestNear(middle, 0), (std::array<int, 4>{id.r, id.g, id.b, 255}));
    // The picking band is the renderer's thickness plus kMargin pixels wide.
    EXPECT_NEAR(litAcross(middle, 10), 1.f + PolylinePicking::kMargin, 1.f);
}

// A closed outline (a polygon's copy under edition) draws its closing arc,
// which the picking pass leaves out.
TEST_F(LineTest, TheClosingArcIsDrawnButNotPicked)
{
    std::unique_ptr<EditablePolyline> outline =
        userPolyline({sphere(-20.f, -20.f), sphere(20.f, -20.f), sphere(0.f, 20.f)});
    outline->closed = true;
    // A point near the closing arc from (0, 20) back to (-20, -20). The first-arc probe sits at
    // latitude -20.5 because the arc between two points at latitude -20 bends slightly toward the
    // south pole.
    const glm::ivec2 onClosingArc = onTarget(-10.f, 0.f);
    const glm::ivec2 onFirstArc = onTarget(0.f, -20.5f);

    PolylineColor drawn;
    drawn.init(context.get());
    RenderingState state;
    state.color = {1.f, 1.f, 1.f};
    clear();
    drawn.bind(context.get(), &mvp, &state);
    drawn.draw(context.get(), outline.get());
    EXPECT_GT(brightestNear(onClosingArc, 3)[3], 0);

    PolylinePicking picked;
    picked.init(context.get());
    clear();
    picked.bind(context.get(), &mvp);
    picked.draw(context.get(), outline.get());
    // The picking pass leaves the closing arc empty but still draws the first arc.
    EXPECT_EQ(brightestNear(onClosingArc, 3)[3], 0);
    EXPECT_GT(brightestNear(onFirstArc, 3)[3], 0);
}

// The anchor node draws a square on every vertex of the polyline under
// edition, coloured by the handle's state, and picks each in its id colour.
TEST_F(LineTest, EditHandlesAreSquaresOnTheVerticesOfTheEditedShape)
{
    std::unique_ptr<EditablePolyline> shape = userPolyline({sphere(-20.f, 0.f), sphere(20.f, 10.f)});
    // createAnchors makes one handle per vertex of the shape.
    createAnchors(*shape, shape->points);
    ASSERT_EQ(shape->handles.size(), 2u);
    for (PolylineAnchor* handle : shape->handles)
        EXPECT_EQ(handle->flags, 21u);
    // The first handle, selected and hovered, is expected in orange (255, 128, 0); the second,
    // left normal, in green.
    shape->handles[0]->state = Pickable::Selected;
    shape->handles[0]->hovered = true;

    ScreenQuadColor quads;
    quads.init(context.get());
    AnchorPoolNode anchors;
    anchors.colourRenderer = &quads;
    clear();
    anchors.drawColor(context.get(), &mvp);
    // With no shape set, drawColor draws nothing.
    EXPECT_EQ(rgba8(128, 128)[3], 0) << "nothing is edited yet";

    anchors.shape = shape.get();
    anchors.drawColor(context.get(), &mvp);
    const glm::ivec2 first = onTarget(-20.f, 0.f);
    const glm::ivec2 second = onTarget(20.f, 10.f);
    expectColour(rgba8(first.x, first.y), {255, 128, 0, 255});
    // Lit 4 pixels from the vertex and empty at 7 pixels, so the square's half-side lies between
    // those two distances.
    expectColour(rgba8(first.x + 4, first.y - 4), {255, 128, 0, 255});
    EXPECT_EQ(rgba8(first.x + 7, first.y), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(rgba8(second.x, second.y), (std::array<int, 4>{0, 255, 0, 255}));
    // The handle squares must leave depth writes off.
    EXPECT_FALSE(depthWrites());

    clear();
    // In the picking pass, each handle's square carries its own id colour at its vertex.
    anchors.drawPicking(context.get(), &mvp);
    for (size_t k = 0; k < 2; ++k) {
        const glm::ivec2 at = k == 0 ? first : second;
        const glm::ivec3 id(shape->handles[k]->pickingColor * 255.f + 0.5f);
        const std::array<int, 4> pixel = rgba8(at.x, at.y);
        EXPECT_EQ(glm::ivec3(pixel[0], pixel[1], pixel[2]), id) << "handle " << k;
    }

    // A dragged handle moves its vertex, and the square with it.
    shape->handles[1]->moveTo(sphere(0.f, -10.f));
    // After the move, the square is at the new vertex and the old position is empty.
    clear();
    anchors.drawColor(context.get(), &mvp);
    const glm::ivec2 moved = onTarget(0.f, -10.f);
    EXPECT_EQ(rgba8(moved.x, moved.y), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(rgba8(second.x, second.y)[3], 0);
}
