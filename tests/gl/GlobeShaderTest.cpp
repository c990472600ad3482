// How the ray-cast globe meets the rest of the scene: its proxy cube is wound
// inwards and it writes the depth of the middle of each ray's chord through
// the sphere (see fragment_raycasting.fs). These read-backs hold that decision.

#include "GLFixture.h"

#include "gl/DrawMode.h"
#include "gl/FrameBuffer.h"
#include "gl/Mesh.h"
#include "gl/MeshBuilder.h"
#include "gl/MeshDesc.h"
#include "gl/Program.h"
#include "gl/ProgramBindHelper.h"
#include "gl/ProgramBindings.h"
#include "gl/ShaderManager.h"
#include "gl/Texture.h"
#include "gl/Transforms.h"
#include "gl/VertexArrayObject.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <array>
#include <memory>

using OGL::ComponentType;

namespace {

// Width and height of every render target here, in pixels.
constexpr int kSize = 64;

// The cube (+-1, +-1, +-1) as 12 triangles, counter-clockwise seen from inside.
std::vector<uint32_t> inwardCubeIndices(const std::vector<float>& corners)
{
    // Corner i of the flat array holds three floats, so its position starts at 3 * i.
    auto corner = [&](uint32_t i) { return glm::vec3(corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]); };
    std::vector<uint32_t> indices;
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            // The face's four corners in order around it.
            int u = (axis + 1) % 3;
            int v = (axis + 2) % 3;
            uint32_t quad[4];
            // A corner's index has bit axis set for +1 on that axis, so setting the fixed axis bit
            // and walking u and v through these steps goes round one face.
            const int steps[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k = 0; k < 4; ++k)
                quad[k] = (side << axis) | (steps[k][0] << u) | (steps[k][1] << v);
            glm::vec3 outward(0.0f);
            outward[axis] = side == 1 ? 1.0f : -1.0f;
            glm::vec3 normal = glm::cross(corner(quad[1]) - corner(quad[0]), corner(quad[2]) - corner(quad[0]));
            // For axis 0, side 1 the walk gives 1, 3, 7, 5; the cross product is (4, 0, 0),
            // pointing along +X, so 1 and 3 swap to 1, 5, 7, 3, which winds the other way.
            if (glm::dot(normal, outward) > 0.0f)
                std::swap(quad[1], quad[3]);
            // Two triangles per face, 6 faces, give the 36 indices drawGlobe uploads.
            for (uint32_t index : {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]})
                indices.push_back(index);
        }
    }
    return indices;
}

// Bit axis of i picks +1 or -1, matching the corner numbering that inwardCubeIndices uses.
std::vector<float> cubeCorners()
{
    std::vector<float> corners;
    for (uint32_t i = 0; i < 8; ++i)
        for (int axis = 0; axis < 3; ++axis)
            corners.push_back((i >> axis) & 1 ? 1.0f : -1.0f);
    return corners;
}

// Point on the unit sphere with longitude measured from +X around +Z and latitude towards +Z; (0,
// 0) gives (1, 0, 0).
glm::vec3 onSphere(float lonDegrees, float latDegrees)
{
    float lon = glm::radians(lonDegrees);
    float lat = glm::radians(latDegrees);
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

class GlobeShaderTest : public GLTestSupport::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        // If the base setup failed there is no usable context to create the texture in.
        if (HasFatalFailure())
            return;
        // The globe image: 4 x 2 texels, first row north, longitude -180 at the left.
        globeImage = context->createTexture(2);
        owned.emplace_back(globeImage);
        globeImage->create();
        uint8_t texels[4 * 2 * 4];
        // Red encodes the texel's row-major index as 10 * (i + 1), 10 to 80, so each read colour
        // names the texel the shader sampled.
        for (int i = 0; i < 8; ++i) {
            uint8_t pixel[4] = {static_cast<uint8_t>(10 * (i + 1)), 0, 100, 255};
            std::copy(pixel, pixel + 4, texels + 4 * i);
        }
        // Four columns by two rows give each texel 90 degrees of longitude and 90 of latitude.
        globeImage->allocate2D(4, 2, 4, ComponentType::UnsignedByte, texels);
        // Nearest filtering returns exact texel values for the equality checks, and Repeat lets
        // longitude wrap.
        globeImage->setSampling(OGL::WrapMode::Repeat, OGL::FilterMode::Nearest);
    }

    void TearDown() override
    {
        // The mesh is released first, then each cached program is destroyed and deleted, and the
        // base teardown runs last.
        cube.reset();
        for (auto& [fragment, bindings] : globePrograms) {
            if (bindings && bindings->program != nullptr) {
                bindings->program->destroy();
                delete bindings->program;
            }
        }
        GLFixture::TearDown();
    }

    // Camera at eye (world space) looking at the centre, north up, the globe turned by model.
    void look(const glm::vec3& eye, const glm::mat4& model = glm::mat4(1.0f))
    {
        Transforms& t = *context->transforms;
        t.model = model;
        t.view = glm::lookAt(eye, glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
        // A 45 degree field of view with aspect 1 matches the square target; at distance 3 the
        // unit sphere spans asin(1/3), about 19.5 degrees, of the 22.5 degree half-angle.
        t.projection = glm::perspective(glm::radians(45.0f), 1.0f, 0.0001f, 20.0f);
        t.inverseModel = glm::inverse(t.model);
        t.modelViewProjection = t.projection * t.view * t.model;
        t.eye = eye;
    }

    // The globe renderers' binding and the globe's draw, with fragment file fragment.
    void drawGlobe(const std::string& fragment)
    {
        // Programs are cached per fragment file, so each is created and bound to the helper only
        // once per test.
        std::unique_ptr<OGL::ProgramBindHelper>& bindings = globePrograms[fragment];
        if (!bindings) {
            bindings = std::make_unique<OGL::ProgramBindHelper>();
            setupProgramBindings(*bindings, context->shaderManager->createProgram("vertex_raycasting.vs", fragment));
            ASSERT_NE(bindings->program, nullptr);
        }
        // The cube is built once with the first program's bindings and reused for every fragment
        // file, all of which use vertex_raycasting.vs.
        if (!cube) {
            std::vector<float> corners = cubeCorners();
            std::vector<uint32_t> indices = inwardCubeIndices(corners);
            OGL::MeshDesc desc;
            desc.positions = {8, 3, ComponentType::Float, corners.data()};
            desc.indices = {36, 1, ComponentType::UnsignedInt, indices.data()};
            desc.indexed = 1;
            desc.bindings = bindings.get();
            cube.reset(OGL::MeshBuilder::build(desc, context.get()));
        }
        // The globe draws with culling, no blending and depth writes on, so its written depth
        // decides what later patches may cover.
        context->setCapability(OGL::Context::FaceCulling, true);
        context->setCapability(OGL::Context::Blending, false);
        context->setCapability(OGL::Context::DepthTest, true);
        context->setDepthMask(true);
        OGL::Program* program = bindings->program;
        program->bind();
        const Transforms& t = *context->transforms;
        program->setUniformMat4(program->uniformLocation("mvp"), glm::value_ptr(t.modelViewProjection));
        program->setUniformVec3(program->uniformLocation("eyePosition"), glm::value_ptr(t.eye));
        program->setUniformMat4(program->uniformLocation("model"), glm::value_ptr(t.model));
        program->setUniformMat4(program->uniformLocation("projection"), glm::value_ptr(t.projection));
        program->setUniformMat4(program->uniformLocation("view"), glm::value_ptr(t.view));
        program->setUniformMat4(program->uniformLocation("inv_model"), glm::value_ptr(t.inverseModel));
        // The globe image goes to unit 0 for the fragment shader's sampler.
        context->bindTexture(0, globeImage);
        cube->vao->bind();
        cube->drawMode->draw();
        cube->vao->unbind();
        context->unbindTexture(0);
        program->unbind();
    }

    // A flat triangle between three points of the sphere, drawn as data is:
    // depth test on, depth writes off, no culling.
    void drawPatch(const std::array<glm::vec3, 3>& points, const glm::vec4& colour)
    {
        if (!patchProgram) {
            patchProgram.reset(context->shaderManager->createProgram("vertex_pos_mvp.vs", "fragment_uni_color.fs"));
            ASSERT_NE(patchProgram, nullptr);
        }
        OGL::MeshDesc desc;
        desc.positions = {3, 3, ComponentType::Float, points.data()};
        // A fresh non-indexed three-vertex mesh per call, freed when the call returns.
        std::unique_ptr<OGL::Mesh> patch(OGL::MeshBuilder::build(desc, context.get()));
        context->setCapability(OGL::Context::FaceCulling, false);
        // Depth writes are off so the patch is tested against the globe's depth without changing
        // it; the mask is restored afterwards.
        context->setDepthMask(false);
        patchProgram->bind();
        patchProgram->setUniformMat4(patchProgram->uniformLocation("mvp"),
                                     glm::value_ptr(context->transforms->modelViewProjection));
        patchProgram->setUniformVec4(patchProgram->uniformLocation("color"), glm::value_ptr(colour));
        patch->vao->bind();
        patch->drawMode->draw();
        patch->vao->unbind();
        patchProgram->unbind();
        context->setDepthMask(true);
    }

    OGL::FrameBuffer* clearedTarget(ComponentType type)
    {
        OGL::FrameBuffer* target = makeTarget(kSize, kSize, type);
        const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        context->setClearColor(clear);
        // Clearing to transparent black makes alpha 0 mean that nothing was drawn at a pixel.
        context->clear(OGL::Context::ClearColor | OGL::Context::ClearDepth);
        return target;
    }

    static std::array<int, 4> rgba(OGL::FrameBuffer* target, int x, int y)
    {
        uint8_t pixel[4] = {};
        target->bind();
        // Binds the target first, since later draws may leave another framebuffer bound.
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }

    OGL::Texture* globeImage = nullptr;
    std::unique_ptr<OGL::Mesh> cube;
    std::map<std::string, std::unique_ptr<OGL::ProgramBindHelper>> globePrograms;
    std::unique_ptr<OGL::Program> patchProgram;
};

// Around longitude 0, the side facing a camera on +X; its corners lie near x = 0.91.
const std::array<glm::vec3, 3> kNearPatch{onSphere(-20, -15), onSphere(20, -15), onSphere(0, 20)};
// Around longitude 180, the side away from a camera on +X, near x = -0.91.
const std::array<glm::vec3, 3> kFarPatch{onSphere(160, 15), onSphere(200, 15), onSphere(180, -20)};

} // namespace

TEST_F(GlobeShaderTest, TheImageIsMappedByLongitudeAndLatitudeUnderTheModelTurn)
{
    OGL::FrameBuffer* target = clearedTarget(ComponentType::UnsignedByte);
    // The model turn brings longitude 45, latitude 45 in front of a camera on +X.
    look({3.0f, 0.0f, 0.0f}, glm::rotate(glm::rotate(glm::mat4(1.0f), glm::radians(45.0f), {0.0f, 1.0f, 0.0f}),
                                         glm::radians(-45.0f), {0.0f, 0.0f, 1.0f}));
    // The model is Ry(45) * Rz(-45); Rz takes (0.5, 0.5, 0.707) to (0.707, 0, 0.707) and Ry takes
    // that to (1, 0, 0), in front of the camera.
    drawGlobe("fragment_raycasting.fs");
    // Column 2 (longitude 0 to 90) of row 0 (latitude 0 to 90) is texel 3.
    EXPECT_EQ(rgba(target, kSize / 2, kSize / 2), (std::array<int, 4>{30, 0, 100, 255}));
    // The corner ray misses the sphere, so the shader leaves it at the clear colour.
    EXPECT_EQ(rgba(target, 1, 1), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(rgba(target, kSize - 2, kSize / 2)[3], 0);
}

TEST_F(GlobeShaderTest, ACameraInsideTheCubeStillSeesTheGlobe)
{
    OGL::FrameBuffer* target = clearedTarget(ComponentType::UnsignedByte);
    // Distance 1.2 towards (1, 1, 1): every coordinate is below 1, inside the cube.
    look(1.2f * glm::normalize(glm::vec3(1.0f)));
    drawGlobe("fragment_raycasting.fs");
    // Longitude 45, latitude 35.3: texel 3 again; the whole view is globe.
    EXPECT_EQ(rgba(target, kSize / 2, kSize / 2), (std::array<int, 4>{30, 0, 100, 255}));
    // From distance 1.2 the sphere fills asin(1/1.2), about 56 degrees, of view, more than the
    // 22.5 degree half-angle, so even the corner is opaque.
    EXPECT_EQ(rgba(target, 1, 1)[3], 255);
}

TEST_F(GlobeShaderTest, DataJustInsideTheSphereShowsAndTheFarSideStaysHidden)
{
    // Both shaders write the depth of the chord's middle, so data must show and hide the same way
    // with either.
    for (const char* fragment : {"fragment_raycasting.fs", "fragment_raycasting_picking.fs"}) {
        SCOPED_TRACE(fragment);
        OGL::FrameBuffer* target = clearedTarget(ComponentType::UnsignedByte);
        look({3.0f, 0.0f, 0.0f});
        drawGlobe(fragment);
        std::array<int, 4> globe = rgba(target, kSize / 2, kSize / 2);
        EXPECT_EQ(globe[3], 255);
        // For the centre ray the chord runs from x = 1 to x = -1 with its middle at the origin;
        // the far patch lies behind that depth and fails the test.
        drawPatch(kFarPatch, {0.0f, 0.0f, 1.0f, 1.0f});
        EXPECT_EQ(rgba(target, kSize / 2, kSize / 2), globe);
        // The patch's middle lies 0.06 below the surface.
        drawPatch(kNearPatch, {0.0f, 1.0f, 0.0f, 1.0f});
        EXPECT_EQ(rgba(target, kSize / 2, kSize / 2), (std::array<int, 4>{0, 255, 0, 255}));
    }
}

TEST_F(GlobeShaderTest, PickingIsBlackAndRawIsThePointOnTheSphere)
{
    OGL::FrameBuffer* picking = clearedTarget(ComponentType::UnsignedByte);
    look({3.0f, 0.0f, 0.0f});
    drawGlobe("fragment_raycasting_picking.fs");
    // The picking shader writes opaque black, not the image colour.
    EXPECT_EQ(rgba(picking, kSize / 2, kSize / 2), (std::array<int, 4>{0, 0, 0, 255}));

    // A float target keeps the sphere coordinates unclamped, including negative ones.
    OGL::FrameBuffer* raw = clearedTarget(ComponentType::Float);
    drawGlobe("fragment_raycasting_raw.fs");
    float centre[4] = {};
    raw->bind();
    glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_FLOAT, centre);
    // The centre pixel lies half a pixel off the view axis, so x is almost exactly 1 while y and z
    // only come close to 0.
    EXPECT_NEAR(centre[0], 1.0f, 1e-3f);
    EXPECT_NEAR(centre[1], 0.0f, 0.03f);
    EXPECT_NEAR(centre[2], 0.0f, 0.03f);
    EXPECT_EQ(centre[3], 1.0f);
    float corner[4] = {1, 1, 1, 1};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, corner);
    // The corner ray misses the sphere, and the raw shader leaves alpha 0 there.
    EXPECT_EQ(corner[3], 0.0f);
}
