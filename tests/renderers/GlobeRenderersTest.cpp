// The globe as the scene loads it, seen from (3, 0, 0): longitude 0 and
// latitude 0 at the centre of the target.

#include "RendererFixture.h"

#include "gl/Context.h"
#include "gl/Mesh.h"
#include "gl/MeshBuilder.h"
#include "gl/MeshDesc.h"
#include "gl/Texture.h"
#include "gl/Transforms.h"
#include "globe/Globe.h"
#include "renderers/GlobePicking.h"
#include "renderers/GlobeRaw.h"
#include "renderers/GlobeRenderer.h"

#include <glm/gtc/matrix_transform.hpp>

using RendererTestSupport::kSize;
using RendererTestSupport::RendererTest;

namespace {

// Adds to the base fixture a globe made of a 3 by 1 texture and a cube proxy mesh, seen by a
// camera on the +x axis with depth testing on.
class GlobeRenderersTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // Stops setup if the base fixture already failed fatally, since there would be no context
        // to build on.
        if (HasFatalFailure())
            return;
        // Three texels along the equator: longitude 0 falls on the green one.
        OGL::Texture* image = context->createTexture(2);
        image->create();
        const uint8_t texels[12] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
        // Three texels of four unsigned-byte components each: red, green and blue in turn.
        image->allocate2D(3, 1, 4, OGL::ComponentType::UnsignedByte, texels);
        // Nearest filtering keeps each texel's colour exact, without blending into its neighbours,
        // and repeat wrapping lets sampling cross the texture seam.
        image->setSampling(OGL::WrapMode::Repeat, OGL::FilterMode::Nearest);

        // The proxy cube: 8 corners, 12 triangles.
        std::vector<float> corners;
        // Bit axis of the corner index chooses +1 or -1 on that axis. For example, corner 5
        // (binary 101) is (1, -1, 1).
        for (uint32_t i = 0; i < 8; ++i)
            for (uint32_t axis = 0; axis < 3; ++axis)
                corners.push_back((i >> axis) & 1 ? 1.f : -1.f);
        const std::vector<uint32_t> indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                               2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        OGL::MeshDesc desc;
        desc.positions = {8, 3, OGL::ComponentType::Float, corners.data()};
        desc.indices = {36, 1, OGL::ComponentType::UnsignedInt, indices.data()};
        desc.indexed = 1;
        globe = std::make_unique<Globe>(Vorlanex::RenderableId{}, 0, image, OGL::MeshBuilder::build(desc, context.get()));

        Transforms& t = *context->transforms;
        t.model = glm::mat4(1.f);
        t.inverseModel = glm::mat4(1.f);
        t.eye = glm::vec3(3.f, 0.f, 0.f);
        // The +z up vector puts the pole at the top of the target.
        t.view = glm::lookAt(t.eye, glm::vec3(0.f), glm::vec3(0.f, 0.f, 1.f));
        t.projection = glm::perspective(glm::radians(45.f), 1.f, 0.1f, 10.f);
        // Stored precomputed, so any test that changes model, view or projection must rebuild it.
        t.modelViewProjection = t.projection * t.view * t.model;
        // As the scene draws every pass.
        context->setCapability(OGL::Context::DepthTest, true);
    }

    void TearDown() override
    {
        // The globe is released before the base teardown runs.
        globe.reset();
        RendererTest::TearDown();
    }

    std::unique_ptr<Globe> globe;
};

// The target's centre pixel, where the camera's axis meets the sphere at longitude 0, latitude 0.
constexpr int kCentre = kSize / 2;

} // namespace

TEST_F(GlobeRenderersTest, EachPassDrawsTheGlobeAndWritesItsDepth)
{
    // The matrix handed to bind is not the camera: the transforms are.
    glm::mat4 ignored(0.f);
    RenderingState state;

    GlobeRenderer colour;
    colour.init(context.get());
    // Cleared to transparent black, so any green at the centre comes from the draw.
    clearedTarget(OGL::ComponentType::UnsignedByte, glm::vec4(0.f));
    colour.bind(context.get(), &ignored, &state);
    EXPECT_TRUE(depthWrites());
    colour.draw(context.get(), globe.get());
    EXPECT_EQ(rgba8(kCentre, kCentre), (std::array<int, 4>{0, 255, 0, 255}));
    // A depth below the cleared 1 shows the colour pass wrote depth, as the depthWrites check
    // predicts.
    EXPECT_LT(depth(kCentre, kCentre), 1.f);
    // Outside the sphere nothing is drawn.
    EXPECT_EQ(rgba8(0, 0), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(depth(0, 0), 1.f);

    GlobePicking picking;
    picking.init(context.get());
    // Cleared to mid grey, so the black picking value at the centre must be written by the draw
    // and is not left over from the clear.
    clearedTarget(OGL::ComponentType::UnsignedByte, glm::vec4(0.5f));
    picking.bind(context.get(), &ignored);
    picking.draw(context.get(), globe.get());
    EXPECT_EQ(rgba8(kCentre, kCentre), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_LT(depth(kCentre, kCentre), 1.f);

    GlobeRaw raw;
    raw.init(context.get());
    // A float target holds the raw pass's output, which at the centre is the hit point (1, 0, 0)
    // on the sphere facing the camera.
    clearedTarget(OGL::ComponentType::Float, glm::vec4(0.f));
    raw.bind(context.get(), &ignored);
    raw.draw(context.get(), globe.get());
    glm::vec4 point = rgbaFloat(kCentre, kCentre);
    EXPECT_NEAR(point.x, 1.f, 1e-3);
    EXPECT_NEAR(point.y, 0.f, 0.05);
    EXPECT_NEAR(point.z, 0.f, 0.05);
    EXPECT_EQ(point.w, 1.f);
    EXPECT_LT(depth(kCentre, kCentre), 1.f);
}

// The new model transform is set after init and read at draw time. bind gets a null matrix, so it
// must not depend on the one passed in.
TEST_F(GlobeRenderersTest, ACameraMoveIsSeenWithoutRebinding)
{
    GlobeRaw raw;
    raw.init(context.get());
    Transforms& t = *context->transforms;
    // Turning the globe by 90 degrees about the pole brings longitude -90 under the camera.
    t.model = glm::rotate(glm::mat4(1.f), glm::radians(90.f), glm::vec3(0.f, 0.f, 1.f));
    t.inverseModel = glm::inverse(t.model);
    t.modelViewProjection = t.projection * t.view * t.model;
    clearedTarget(OGL::ComponentType::Float, glm::vec4(0.f));
    raw.bind(context.get(), nullptr);
    raw.draw(context.get(), globe.get());
    glm::vec4 point = rgbaFloat(kCentre, kCentre);
    // The world hit point is still (1, 0, 0). Rotating it back by the inverse model, -90 degrees
    // about z, gives (0, -1, 0), so the raw pass outputs model-space positions.
    EXPECT_NEAR(point.x, 0.f, 0.05);
    EXPECT_NEAR(point.y, -1.f, 1e-3);
}
