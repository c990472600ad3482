// What the catalogue's programs draw from the values they are given, read
// back from a frame buffer.

#include "GLFixture.h"

#include "gl/Buffer.h"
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
#include "gl/VertexArrayObject.h"
#include "gl/VertexAttribArray.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <array>
#include <memory>

using OGL::ComponentType;

namespace {

// Fixture that compiles catalogue programs and feeds them textures, buffers and uniforms. It draws
// into the target made by makeTarget and reads pixels back. programs holds the bind helpers, and
// the last one is the current program that every set call writes to.
class CatalogueShaderTest : public GLTestSupport::GLFixture {
protected:
    void TearDown() override
    {
        // Meshes are released first because their descriptions point at the bind helpers. Programs
        // are then destroyed and deleted here, because the helpers do not delete them.
        meshes.clear();
        for (auto& bindings : programs) {
            bindings->program->destroy();
            delete bindings->program;
        }
        programs.clear();
        GLFixture::TearDown();
    }

    // A catalogue program, bound, with its sampler units set up.
    OGL::Program* use(const std::string& vertex, const std::string& fragment)
    {
        auto bindings = std::make_unique<OGL::ProgramBindHelper>();
        // Fills the helper from the freshly created program. Keeping the helper in programs lets
        // current and drawDataQuad reach it.
        setupProgramBindings(*bindings, context->shaderManager->createProgram(vertex, fragment));
        EXPECT_NE(bindings->program, nullptr);
        programs.push_back(std::move(bindings));
        // Bound immediately, so the set calls that follow land on this program.
        programs.back()->program->bind();
        return programs.back()->program;
    }

    // Each overload looks the location up by name on every call. The argument type picks the
    // upload, so an unsigned uniform needs a literal such as 1u.
    void set(const char* name, float value) { current()->setUniformFloat(current()->uniformLocation(name), value); }
    void set(const char* name, unsigned value) { current()->setUniformUInt(current()->uniformLocation(name), value); }
    void set(const char* name, const glm::vec2& value)
    {
        current()->setUniformVec2(current()->uniformLocation(name), glm::value_ptr(value));
    }
    void set(const char* name, const glm::vec3& value)
    {
        current()->setUniformVec3(current()->uniformLocation(name), glm::value_ptr(value));
    }
    void set(const char* name, const glm::vec4& value)
    {
        current()->setUniformVec4(current()->uniformLocation(name), glm::value_ptr(value));
    }
    void set(const char* name, const glm::mat4& value)
    {
        current()->setUniformMat4(current()->uniformLocation(name), glm::value_ptr(value));
    }
    // Precondition: use, or a push onto programs, has already happened.
    OGL::Program* current() { return programs.back()->program; }

    OGL::Texture* texture(int dimensions, int width, int height, int channels, ComponentType type, const void* data,
                          OGL::FilterMode filter = OGL::FilterMode::Nearest)
    {
        // Here 0 asks for a 1D texture and 2 for a 2D one.
        OGL::Texture* made = context->createTexture(dimensions == 1 ? 0 : 2);
        // Owned by the fixture, so no test deletes its textures.
        owned.emplace_back(made);
        // create makes the GL name that the allocate call then fills.
        made->create();
        if (dimensions == 1)
            made->allocate1D(width, channels, type, data);
        else
            made->allocate2D(width, height, channels, type, data);
        // Clamp to edge stops edge texels from wrapping. Nearest filtering is the default, so each
        // pixel reads exactly one stored value.
        made->setSampling(OGL::WrapMode::ClampToEdge, filter);
        return made;
    }

    // The whole viewport as a data mesh (unit-sphere points do not matter here:
    // the identity mvp shows the square as it is).
    void drawDataQuad()
    {
        // Four clip-space corners in fan order, with texture coordinates to match. On a target as
        // wide as the texture, pixel i samples texel i.
        static const float corners[12] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
        static const float texCoords[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        OGL::MeshDesc desc;
        desc.positions = {4, 3, ComponentType::Float, corners};
        desc.texCoords = {4, 2, ComponentType::Float, texCoords};
        desc.primitive = OGL::Primitive::TriangleFan;
        desc.bindings = programs.back().get();
        desc.setTexture(nullptr, 0);
        // Every call builds a new mesh, kept until TearDown, so a test that draws twice holds two
        // meshes.
        meshes.emplace_back(OGL::MeshBuilder::build(desc, context.get()));
        set("mvp", glm::mat4(1.0f));
        meshes.back()->vao->bind();
        meshes.back()->drawMode->draw();
        meshes.back()->vao->unbind();
    }

    void clear(const glm::vec4& colour)
    {
        context->setClearColor(glm::value_ptr(colour));
        context->clear(OGL::Context::ClearColor | OGL::Context::ClearDepth);
    }

    static std::array<int, 4> rgba(int x, int y)
    {
        uint8_t pixel[4] = {};
        // Window coordinates start at the bottom-left pixel, as glReadPixels counts them.
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }

    std::vector<std::unique_ptr<OGL::ProgramBindHelper>> programs;
    std::vector<std::unique_ptr<OGL::Mesh>> meshes;
};

// A 2-texel RGB ramp from black to white. The expected pixels show a normalised value t coming out
// as a grey of about 255·t.
const uint8_t kBlackToWhite[6] = {0, 0, 0, 255, 255, 255};

} // namespace

TEST_F(CatalogueShaderTest, RasterFalseColoursMapThePhysicalValueAndHideInvalidPixels)
{
    // One row of four pixels, one for each stored value.
    makeTarget(4, 1, ComponentType::UnsignedByte);
    // The blue fill shows wherever a pixel is masked out.
    clear({0.0f, 0.0f, 1.0f, 1.0f});
    // Stored values v give physical values 2 v - 1: 1, 10, 100 and a masked pixel.
    const float data[4] = {1.0f, 5.5f, 50.5f, 3.0f};
    // Only the fourth texel is masked out.
    const uint8_t mask[4] = {255, 255, 255, 0};
    // Every texture is made before any is bound: making one binds it on the active unit.
    OGL::Texture* unit0 = texture(2, 4, 1, 1, ComponentType::Float, data);
    OGL::Texture* unit1 = texture(2, 4, 1, 1, ComponentType::UnsignedByte, mask);
    OGL::Texture* unit2 = texture(1, 2, 0, 3, ComponentType::UnsignedByte, kBlackToWhite, OGL::FilterMode::Linear);
    // Data goes on unit 0, mask on unit 1 and colour ramp on unit 2.
    context->bindTexture(0, unit0);
    context->bindTexture(1, unit1);
    context->bindTexture(2, unit2);
    use("vertex_pos_mvp_tex.vs", "fragment_tex_col_tex_mask_tex_false_colors.fs");
    set("range", glm::vec2(1.0f, 100.0f));
    set("logscale", 1.0f);
    set("alpha", 1.0f);
    set("scaleFactor", glm::vec4(2.0f, 0.0f, 0.0f, 0.0f));
    set("offset", glm::vec4(-1.0f, 0.0f, 0.0f, 0.0f));
    set("glFactor", 1.0f);
    set("channels", 1u);
    // The physical values are 2·1−1 = 1, 2·5.5−1 = 10 and 2·50.5−1 = 100. On the log scale, t =
    // log(v)/log(100) gives 0, 0.5 and 1.
    drawDataQuad();
    // Value 1 sits at the range minimum, so the pixel is black, and alpha 1 makes it opaque.
    EXPECT_EQ(rgba(0, 0), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_NEAR(rgba(1, 0)[0], 128, 1); // log scale: 10 is half way from 1 to 100
    // Value 100 sits at the range maximum, so the pixel is white.
    EXPECT_EQ(rgba(2, 0), (std::array<int, 4>{255, 255, 255, 255}));
    // The masked pixel keeps the blue clear colour.
    EXPECT_EQ(rgba(3, 0), (std::array<int, 4>{0, 0, 255, 255}));

    set("logscale", 0.0f);
    // Drawn again over the previous image; only the logscale uniform differs.
    drawDataQuad();
    EXPECT_NEAR(rgba(1, 0)[0], 23, 1); // linear: (10 - 1) / 99
}

TEST_F(CatalogueShaderTest, RawPassesWritePhysicalValuesOverTheFillColour)
{
    // A float target, so raw physical values and the -999 fill survive without clamping to 0–1.
    makeTarget(2, 1, ComponentType::Float);
    clear({-999.0f, -999.0f, -999.0f, 1.0f});
    // Two pixels with two channels each: (10, 20) and (30, 40).
    const uint8_t data[4] = {10, 20, 30, 40};
    const uint8_t mask[2] = {255, 0};
    // Every texture is made before any is bound: making one binds it on the active unit.
    OGL::Texture* unit0 = texture(2, 2, 1, 2, ComponentType::UnsignedByte, data);
    OGL::Texture* unit1 = texture(2, 2, 1, 1, ComponentType::UnsignedByte, mask);
    context->bindTexture(0, unit0);
    context->bindTexture(1, unit1);
    use("vertex_pos_mvp_tex.vs", "fragment_tex_col_tex_mask_tex.fs");
    set("scaleFactor", glm::vec4(0.5f, 2.0f, 0.0f, 0.0f));
    set("offset", glm::vec4(1.0f, -1.0f, 0.0f, 0.0f));
    set("glFactor", 255.0f);
    set("channels", 2u);
    // The bytes are sampled normalised, and glFactor 255 restores them. Channel 0 becomes 10·0.5+1
    // = 6 and channel 1 becomes 20·2−1 = 39.
    drawDataQuad();
    float values[8] = {};
    glReadPixels(0, 0, 2, 1, GL_RGBA, GL_FLOAT, values);
    EXPECT_NEAR(values[0], 6.0f, 1e-4f);
    EXPECT_NEAR(values[1], 39.0f, 1e-4f);
    // The third channel is unused and comes out 0; alpha is 1.
    EXPECT_EQ(values[2], 0.0f);
    EXPECT_EQ(values[3], 1.0f);
    EXPECT_EQ(values[4], -999.0f); // masked: the fill colour stays
}

TEST_F(CatalogueShaderTest, RGBRasterSpansZeroTo254AndStretchesTheRange)
{
    // One pixel whose three channels hold 0, 127 and 254.
    makeTarget(1, 1, ComponentType::UnsignedByte);
    clear({0.0f, 0.0f, 0.0f, 0.0f});
    const uint8_t data[3] = {0, 127, 254};
    const uint8_t mask[1] = {255};
    // Every texture is made before any is bound: making one binds it on the active unit.
    OGL::Texture* unit0 = texture(2, 1, 1, 3, ComponentType::UnsignedByte, data);
    OGL::Texture* unit1 = texture(2, 1, 1, 1, ComponentType::UnsignedByte, mask);
    context->bindTexture(0, unit0);
    context->bindTexture(1, unit1);
    use("vertex_pos_mvp_tex.vs", "fragment_tex_col_tex_mask_tex_rgb.fs");
    set("multiplicator", 255.0f);
    set("scaleFactor", glm::vec3(1.0f));
    set("offset", glm::vec3(0.0f));
    set("rangeMin", glm::vec3(0.0f));
    set("rangeMax", glm::vec3(254.0f));
    set("range", glm::vec2(0.0f, 1.0f));
    set("alpha", 1.0f);
    // multiplicator 255 restores the byte values. Each channel is stretched from rangeMin–rangeMax
    // (0–254) to 0–1, so 0, 127 and 254 become 0, 0.5 and 1, which read back as 0, about 128 and
    // 255.
    drawDataQuad();
    std::array<int, 4> pixel = rgba(0, 0);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 255);

    set("range", glm::vec2(0.0f, 0.5f));
    // With the display range now 0–0.5, the middle channel's 0.5 reaches the top and reads back as
    // 255.
    drawDataQuad();
    EXPECT_EQ(rgba(0, 0)[1], 255);
}

TEST_F(CatalogueShaderTest, ScreenSpaceLinesAreThicknessPixelsWide)
{
    // 64×64, so a line four pixels wide can be measured row by row.
    makeTarget(64, 64, ComponentType::UnsignedByte);
    clear({0.0f, 0.0f, 0.0f, 1.0f});
    // Two points, laid out as the polyline mesh is: P0 six times, P1 four times
    // then six more times; the vertices' current point starts at position 4.
    std::vector<glm::vec3> positions(6, glm::vec3(-0.5f, 0.0f, 0.0f));
    // Vertices 0–5 hold P0 at x −0.5, and vertices 6–15 hold P1 at x 0.5.
    positions.resize(16, glm::vec3(0.5f, 0.0f, 0.0f));
    // One pair of floats for each of 8 vertices, although the index list below only reaches
    // vertices 0–3.
    const float sides[16] = {-1, 1, -1, -1, 1, 2, 1, -2, -1, 2, -1, -2, 1, 3, 1, -3};
    const float values[8] = {};
    const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
    OGL::Buffer* positionBuffer = makeBuffer(OGL::BufferKind::VertexData, 16 * 12, positions.data());
    OGL::Buffer* sideBuffer = makeBuffer(OGL::BufferKind::VertexData, sizeof sides, sides);
    OGL::Buffer* valueBuffer = makeBuffer(OGL::BufferKind::VertexData, sizeof values, values);
    // At 12 bytes per vec3, drawn vertex i reads vertex i+4 through attribute 0, vertex i through
    // attribute 1 and vertex i+8 through attribute 2. For i = 0–3 that gives P0, P0, P1, P1; then
    // P0 throughout; then P1 throughout.
    OGL::VertexArrayObject* vao = makeVertexArray({
        context->createVertexAttribArray(0, 3, positionBuffer, ComponentType::Float, 0, 48),
        context->createVertexAttribArray(1, 3, positionBuffer, ComponentType::Float, 0, 0),
        context->createVertexAttribArray(2, 3, positionBuffer, ComponentType::Float, 0, 96),
        context->createVertexAttribArray(3, 2, sideBuffer, ComponentType::Float, 0, 0),
        context->createVertexAttribArray(4, 1, valueBuffer, ComponentType::Float, 0, 0),
        makeBuffer(OGL::BufferKind::Indices, sizeof indices, indices),
    });
    vao->bind();

    use("vertex_polyline_screenspace.vs", "fragment_polyline_screenspace.fs");
    set("mvp", glm::mat4(1.0f));
    set("thickness", 4.0f);
    set("viewport", glm::vec2(64.0f, 64.0f));
    set("color", glm::vec4(1.0f));
    std::unique_ptr<OGL::DrawMode> drawMode(context->createDrawMode());
    // mode is changed from its default of 0 to 1, and 6 indices are drawn from the index buffer
    // attached to the VAO.
    drawMode->mode = 1;
    drawMode->count = 6;
    drawMode->draw();
    vao->unbind();
    // At column 32, the horizontal line through y = 0 must light rows 30–33 only: four rows for
    // thickness 4 around the middle row 32.
    for (int y = 26; y < 38; ++y)
        EXPECT_EQ(rgba(32, y)[0], y >= 30 && y < 34 ? 255 : 0) << "row " << y;
    // x = 20 lies inside the segment, which spans pixels 16 to 48, while x = 8 lies outside it.
    EXPECT_EQ(rgba(20, 31)[0], 255);
    EXPECT_EQ(rgba(8, 31)[0], 0);
}

TEST_F(CatalogueShaderTest, TessellatedSegmentsFollowTheGreatCircle)
{
    makeTarget(64, 64, ComponentType::UnsignedByte);
    clear({0.0f, 0.0f, 0.0f, 1.0f});
    float parameters[20];
    // Twenty parameters from 0 to 1 in steps of 1/19, one per vertex, for the shader to carry
    // between p0 and p1.
    for (int i = 0; i < 20; ++i)
        parameters[i] = static_cast<float>(i) / 19.0f;
    OGL::Buffer* buffer = makeBuffer(OGL::BufferKind::VertexData, sizeof parameters, parameters);
    OGL::VertexArrayObject* vao =
        makeVertexArray({context->createVertexAttribArray(0, 1, buffer, ComponentType::Float, 0, 0)});
    vao->bind();

    use("vertex_line_tesselate.vs", "fragment_uni_color.fs");
    // Looking down on the equator: x and y of the sphere fill the view from -1.1 to 1.1.
    set("mvp", glm::ortho(-1.1f, 1.1f, -1.1f, 1.1f, -2.0f, 2.0f));
    set("p0", glm::vec3(1.0f, 0.0f, 0.0f));
    set("p1", glm::vec3(0.0f, 1.0f, 0.0f));
    set("color", glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    std::unique_ptr<OGL::DrawMode> drawMode(context->createDrawMode());
    // A line strip through the 20 points the shader places.
    drawMode->primitive = OGL::Primitive::LineStrip;
    drawMode->count = 20;
    drawMode->draw();
    vao->unbind();
    // The arc passes through (0.707, 0.707); the chord would pass through (0.5, 0.5).
    auto pixel = [](float coordinate) { return static_cast<int>((coordinate + 1.1f) / 2.2f * 64.0f); };
    int lit = 0;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            lit += rgba(pixel(0.7071f) + dx, pixel(0.7071f) + dy)[0] == 255;
    // pixel(0.7071) = 1.8071/2.2·64 ≈ 52. The 3×3 neighbourhood allows for where a thin line
    // happens to rasterise.
    EXPECT_GT(lit, 0);
    // pixel(0.5) = 1.6/2.2·64 ≈ 46. The chord's midpoint must stay dark.
    EXPECT_EQ(rgba(pixel(0.5f), pixel(0.5f))[0], 0);
}

TEST_F(CatalogueShaderTest, LocalStreamlinePhysicsShiftsTrailsAndMovesHeadsWithTheField)
{
    // One particle, a trail of three points; the field blows east at rangeMax.
    const float trail[8] = {0.10f, 0.20f, 0.11f, 0.20f, 0.12f, 0.20f, 0.0f, 0.0f};
    // Each point's index in the trail is 0, 1 or 2, and headID 2 marks the last point as the head.
    // The fourth value is never read.
    const float places[4] = {0.0f, 1.0f, 2.0f, 0.0f};
    // A 2×2 field of (10, 0) in every texel, so the wind blows east at rangeMax everywhere.
    const float eastward[8] = {10.0f, 0.0f, 10.0f, 0.0f, 10.0f, 0.0f, 10.0f, 0.0f};
    const uint8_t valid[4] = {255, 255, 255, 255};
    // Every texture is made before any is bound: making one binds it on the active unit.
    OGL::Texture* unit0 = texture(2, 2, 2, 2, ComponentType::Float, eastward);
    OGL::Texture* unit1 = texture(2, 2, 2, 1, ComponentType::UnsignedByte, valid);
    context->bindTexture(0, unit0);
    context->bindTexture(1, unit1);

    // A transform-feedback program that captures position. It is pushed into programs so that
    // current and set address it and TearDown destroys it.
    std::unique_ptr<OGL::ProgramBindHelper> physics(
        context->shaderManager->createFeedbackProgram("vertex_physic_local_streamline.vs", {"position"}));
    ASSERT_NE(physics, nullptr);
    programs.push_back(std::move(physics));
    current()->bind();
    set("bbox", glm::vec4(0.0f, 0.5f, 0.5f, 0.0f)); // west, north, east, south
    set("speed", 2.0f);
    set("headID", 2.0f);
    set("scaleFactor", glm::vec4(1.0f, 1.0f, 0.0f, 0.0f));
    set("offset", glm::vec4(0.0f));
    set("glFactor", 1.0f);
    set("rangeMax", 10.0f);
    set("uvTexelStep", glm::vec2(0.01f, 0.01f));
    set("bboxXInverted", 1.0f);
    set("bboxYInverted", -1.0f);

    // Attribute 0 reads pairs from byte 0 and attribute 1 from byte 8, so each point also sees the
    // next one. For the head, the next pair is the trailing (0, 0).
    OGL::Buffer* input = makeBuffer(OGL::BufferKind::VertexData, sizeof trail, trail);
    OGL::Buffer* trailIndex = makeBuffer(OGL::BufferKind::VertexData, sizeof places, places);
    // Room for three captured vec2 positions: 3 × 8 = 24 bytes.
    OGL::Buffer* output = makeBuffer(OGL::BufferKind::VertexData, 24, nullptr);
    OGL::VertexArrayObject* vao = makeVertexArray({
        context->createVertexAttribArray(0, 2, input, ComponentType::Float, 0, 0),
        context->createVertexAttribArray(1, 2, input, ComponentType::Float, 0, 8),
        context->createVertexAttribArray(2, 1, trailIndex, ComponentType::Float, 0, 0),
    });
    vao->bind();
    // Feedback binding point 0 receives the captured positions.
    output->bindBase(0);
    std::unique_ptr<OGL::DrawMode> drawMode(context->createDrawMode());
    drawMode->primitive = OGL::Primitive::Points;
    drawMode->count = 3;
    // Rasterizer discard is switched on only around the feedback draw, since only the captured
    // vertices matter. It is switched off straight after.
    context->setCapability(OGL::Context::RasterizerDiscard, true);
    drawMode->drawWithFeedback();
    context->setCapability(OGL::Context::RasterizerDiscard, false);
    vao->unbind();

    output->bind();
    const auto* moved = static_cast<const float*>(output->map(OGL::BufferAccess::ReadOnly));
    ASSERT_NE(moved, nullptr);
    EXPECT_FLOAT_EQ(moved[0], 0.11f); // every point takes the next one's place
    EXPECT_FLOAT_EQ(moved[2], 0.12f);
    // The head moves 8 x speed = 16 data pixels of 0.01 rad east, stretched by
    // 1 / cos(latitude).
    EXPECT_NEAR(moved[4], 0.12f + 0.16f / std::cos(0.2f), 1e-5f);
    // The latitude is unchanged, because the field has no northward part.
    EXPECT_FLOAT_EQ(moved[5], 0.20f);
    // Unmapped before unbinding, while the buffer is still bound.
    output->unmap();
    output->unbind();
}
