/*
 * Checks the shader manager's catalogue of named shader files, and the binding helpers built on
 * it, against a live GL context. A table lists each vertex/fragment pair with the uniforms that
 * must be active, the sampler units setupProgramBindings must record, and whether position and
 * texCoord attributes exist; one test links every pair and compares. Other tests cover feedback
 * programs, that each createProgram call links a new program, null results for unknown files or
 * failed links, clearing the catalogue, attribute locations that take effect at the next link, and
 * bindProgram binding samplers before running its hook. A last test checks that MemoryManager
 * refuses to release more than it has counted.
 */
#include "GLFixture.h"

#include "gl/MemoryManager.h"
#include "gl/Program.h"
#include "gl/ProgramBindHelper.h"
#include "gl/ProgramBindings.h"
#include "gl/Shader.h"
#include "gl/ShaderManager.h"
#include "gl/Texture.h"
#include "support/LogCapture.h"

#include <memory>

using namespace Vorlanex;

namespace {

class ShaderManagerTest : public GLTestSupport::GLFixture {
protected:
    // The manager belongs to the context, so every test uses the same catalogue.
    ShaderManager& shaders() { return *context->shaderManager; }

    // Wraps the result in a unique_ptr for ownership. A failed build yields an empty pointer,
    // which the tests compare with nullptr. Tests still call destroy() explicitly before the
    // pointer goes.
    std::unique_ptr<OGL::Program> program(const std::string& vertex, const std::string& fragment)
    {
        return std::unique_ptr<OGL::Program>(shaders().createProgram(vertex, fragment));
    }
};

// What the renderers ask of each program: the uniforms they set (all active
// in the program), and the sampler units that setupProgramBindings finds.
struct ProgramInterface {
    // Catalogue file names, looked up as given.
    const char* vertex;
    const char* fragment;
    std::vector<const char*> uniforms;
    // Compared as an ordered list with the units in bindings.samplers, so the order matters as
    // well as the values.
    std::vector<int> samplerUnits;
    // When true, bindings must report position at location 0; when false, at -1.
    bool position;
    // When true, texCoord must be at location 1; when false, at -1.
    bool texCoord;
};

const std::vector<ProgramInterface> kPrograms{
    // Rasters: colour, false colours, RGB, picking and the two raw passes.
    {"vertex_pos_mvp_tex.vs", "fragment_tex_mask_uni_color.fs", {"mvp", "color"}, {1}, true, true},
    {"vertex_pos_mvp_tex.vs", "fragment_tex_col_tex_mask_tex_false_colors.fs",
     {"mvp", "range", "logscale", "alpha", "scaleFactor", "offset", "glFactor", "channels"}, {0, 1, 2}, true, true},
    {"vertex_pos_mvp_tex.vs", "fragment_tex_col_tex_mask_tex_rgb.fs",
     {"mvp", "rangeMin", "rangeMax", "alpha", "scaleFactor", "offset", "multiplicator", "range"}, {0, 1}, true, true},
    {"vertex_pos_mvp_tex.vs", "fragment_mask_picking_color.fs", {"mvp", "color"}, {0}, true, true},
    {"vertex_pos_mvp_tex.vs", "fragment_tex_col_tex_mask_tex.fs",
     {"mvp", "scaleFactor", "offset", "glFactor", "channels"}, {0, 1}, true, true},
    {"vertex_pos_mvp_tex.vs", "fragment_tex_col_tex_mask_tex_rgb_raw.fs",
     {"mvp", "scaleFactor", "offset", "multiplicator"}, {0, 1}, true, true},
    // Trajectories.
    {"vertex_polyline_screenspace.vs", "fragment_polyline_screenspace.fs", {"mvp", "color", "thickness", "viewport"},
     {}, true, false},
    {"vertex_polyline_screenspace_attribute.vs", "fragment_polyline_screenspace_false_colors.fs",
     {"mvp", "range", "logscale", "alpha", "thickness", "viewport"}, {2}, true, false},
    {"vertex_polyline_screenspace_attribute_raw.vs", "fragment_polyline_screenspace_raw.fs",
     {"thickness", "viewport", "mvp"}, {}, true, false},
    // User shapes and edit handles.
    {"vertex_pos_mvp.vs", "fragment_uni_color.fs", {"mvp", "color"}, {}, true, false},
    {"vertex_line_tesselate.vs", "fragment_uni_color.fs", {"mvp", "color", "p0", "p1"}, {}, false, false},
    {"vertex_screenspace_quad.vs", "fragment_uni_color.fs", {"mvp", "viewport", "position", "arrowTileSize", "color"},
     {}, false, false},
    // The globe.
    {"vertex_raycasting.vs", "fragment_raycasting.fs", {"mvp", "eyePosition", "inv_model"}, {0}, true, false},
    {"vertex_raycasting.vs", "fragment_raycasting_picking.fs", {"mvp", "eyePosition", "inv_model"}, {}, true, false},
    {"vertex_raycasting.vs", "fragment_raycasting_raw.fs", {"mvp", "eyePosition", "inv_model"}, {}, true, false},
    // Arrows and wind barbs.
    {"vertex_particle.vs", "fragment_particle_barb.fs",
     {"projViewModel", "viewport", "arrowTileSize", "alpha0", "color0", "scaleFactor", "offset", "glFactor",
      "meteoConvention"},
     {0, 1, 2, 3}, true, true},
    {"vertex_particle.vs", "fragment_particle_barb_false_colors.fs",
     {"projViewModel", "viewport", "arrowTileSize", "alpha0", "range", "scaleFactor", "offset", "glFactor",
      "meteoConvention"},
     {0, 1, 2, 3, 4}, true, true},
    // Streamlines.
    {"vertex_rendering_spherical_local_streamline.vs", "fragment_color_alpha.fs",
     {"mvp", "alpha0", "streamlineLength", "fillColor"}, {}, true, false},
    {"vertex_rendering_spherical_local_streamline_false_colors.vs", "fragment_color_alpha.fs",
     {"mvp", "alpha0", "scaleFactor", "offset", "glFactor", "streamlineLength", "bbox", "range", "bboxYInverted"},
     {0, 1}, true, false},
    {"vertex_rendering_spherical_uv_streamline.vs", "fragment_color_alpha.fs",
     {"mvp", "alpha0", "streamlineLength", "fillColor", "size", "texelSize"}, {0}, true, false},
    {"vertex_rendering_spherical_uv_streamline_false_colors.vs", "fragment_color_alpha.fs",
     {"mvp", "alpha0", "streamlineLength", "scaleFactor", "offset", "glFactor", "range", "size", "texelSize"},
     {0, 1, 2}, true, false},
    // Not used by a renderer yet: geometry given in longitude and latitude.
    {"vertex_lonlat_globe_mvp.vs", "fragment_white.fs", {"mvp"}, {}, true, false},
};

} // namespace

TEST_F(ShaderManagerTest, EveryProgramOfTheCatalogueLinksWithItsInterface)
{
    for (const ProgramInterface& expected : kPrograms) {
        SCOPED_TRACE(std::string(expected.vertex) + " + " + expected.fragment);
        std::unique_ptr<OGL::Program> linked = program(expected.vertex, expected.fragment);
        // ASSERT stops the whole loop at the first pair that fails to link, since later checks
        // would dereference null.
        ASSERT_NE(linked, nullptr);
        for (const char* uniform : expected.uniforms)
            EXPECT_NE(linked->uniformLocation(uniform), -1) << uniform;
        OGL::ProgramBindHelper bindings;
        setupProgramBindings(bindings, linked.get());
        std::vector<int> units;
        for (const auto& sampler : bindings.samplers)
            units.push_back(sampler.unit);
        EXPECT_EQ(units, expected.samplerUnits);
        EXPECT_EQ(bindings.hasPosition, expected.position);
        EXPECT_EQ(bindings.positionLocation, expected.position ? 0 : -1);
        EXPECT_EQ(bindings.hasTexCoord, expected.texCoord);
        EXPECT_EQ(bindings.texCoordLocation, expected.texCoord ? 1 : -1);
        // hasMvp must simply mirror whether the linked program has an active mvp uniform.
        EXPECT_EQ(bindings.hasMvp, linked->uniformLocation("mvp") != -1);
        // The GL program is released here, before the unique_ptr deletes the wrapper.
        linked->destroy();
    }
}

TEST_F(ShaderManagerTest, TheStreamlinePhysicsProgramsCaptureTheirPositions)
{
    for (const char* file : {"vertex_physic_local_streamline.vs", "vertex_physic_uv_streamline.vs"}) {
        SCOPED_TRACE(file);
        TestSupport::LogCapture log;
        // Each physics shader is linked alone with "position" as the captured varying. The helper
        // also carries the samplers the program uses.
        std::unique_ptr<OGL::ProgramBindHelper> bindings(shaders().createFeedbackProgram(file, {"position"}));
        ASSERT_NE(bindings, nullptr);
        ASSERT_NE(bindings->program, nullptr);
        EXPECT_TRUE(log.contains(std::string("Create program with ") + file, "info"));
        for (const char* uniform : {"speed", "headID", "scaleFactor", "offset", "glFactor", "rangeMax", "uvTexelStep",
                                    "seamless", "bboxXInverted", "bboxYInverted"})
            EXPECT_NE(bindings->program->uniformLocation(uniform), -1) << uniform;
        // The uv variant uses three samplers and the local variant two.
        EXPECT_EQ(bindings->samplers.size(), file == std::string("vertex_physic_uv_streamline.vs") ? 3u : 2u);
        // The three inputs must sit at locations 0, 1 and 2 in this order.
        EXPECT_EQ(bindings->program->attributeLocation("current"), 0);
        EXPECT_EQ(bindings->program->attributeLocation("following"), 1);
        EXPECT_EQ(bindings->program->attributeLocation("trailIndex"), 2);
        bindings->program->destroy();
        // The test destroys and deletes the program itself before the helper goes out of scope.
        delete bindings->program;
    }
}

// Two requests for the same pair must give two distinct GL programs, and the creation message must
// be logged twice.
TEST_F(ShaderManagerTest, EachCallBuildsANewProgram)
{
    TestSupport::LogCapture log;
    std::unique_ptr<OGL::Program> first = program("vertex_pos_mvp.vs", "fragment_uni_color.fs");
    std::unique_ptr<OGL::Program> second = program("vertex_pos_mvp.vs", "fragment_uni_color.fs");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->handle, second->handle);
    EXPECT_EQ(log.count("Create program with vertex_pos_mvp.vs and fragment_uni_color.fs"), 2u);
    first->destroy();
    second->destroy();
}

TEST_F(ShaderManagerTest, AFileOutsideTheCatalogueOrAFailedLinkGivesNull)
{
    TestSupport::LogCapture log;
    EXPECT_EQ(program("vertex_pos_mvp.vs", "fragment_missing.fs"), nullptr);
    EXPECT_TRUE(log.contains("Shader fragment_missing.fs is not in the catalogue, no program is built", "error"));
    // A vertex file outside the catalogue also gives null from the feedback builder.
    EXPECT_EQ(shaders().createFeedbackProgram("vertex_missing.vs", {"position"}), nullptr);

    // A feedback varying that the shader does not write does not link.
    testing::internal::CaptureStderr();
    EXPECT_EQ(shaders().createFeedbackProgram("vertex_pos_mvp.vs", {"nowhere"}), nullptr);
    // The captured text is thrown away; only the log line is checked.
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(log.contains("Link fail between vertex_pos_mvp.vs ", "error"));
}

TEST_F(ShaderManagerTest, ClearDestroysTheCatalogue)
{
    // The name is read before clear because the map is empty afterwards. glIsShader then shows
    // whether the GL object was deleted.
    GLuint name = shaders().shaders.at("fragment_white.fs")->handle;
    ASSERT_TRUE(glIsShader(name));
    shaders().clear();
    EXPECT_TRUE(shaders().shaders.empty());
    EXPECT_FALSE(glIsShader(name));
}

// Two samplers and the standard attribute and mvp names are set up on a hand-written program. The
// test checks what setupProgramBindings records and what the next link applies.
TEST_F(ShaderManagerTest, BindingsRecordSamplersAndStandardLocations)
{
    OGL::Program* linked =
        programFromSources("#version 330 core\nin vec3 position;\nin vec2 texCoord;\nuniform mat4 mvp;\n"
                           "out vec2 uv;\nvoid main() { uv = texCoord; gl_Position = mvp * vec4(position, 1.0); }\n",
                           "#version 330 core\nin vec2 uv;\nuniform sampler2D texture0;\nuniform sampler2D texture2;\n"
                           "out vec4 c;\nvoid main() { c = texture(texture0, uv) + texture(texture2, uv); }\n");
    OGL::ProgramBindHelper bindings;
    setupProgramBindings(bindings, linked);
    EXPECT_EQ(bindings.program, linked);
    ASSERT_EQ(bindings.samplers.size(), 2u);
    // The units are 0 and 2, matching the digit in texture0 and texture2 rather than the positions
    // 0 and 1 in the list.
    EXPECT_EQ(bindings.samplers[0].unit, 0);
    EXPECT_EQ(bindings.samplers[1].unit, 2);
    EXPECT_EQ(bindings.samplers[1].texture, nullptr);
    GLint unit = -1;
    // The unit is written into the program's sampler uniform, not only into the helper.
    glGetUniformiv(linked->handle, linked->uniformLocation("texture2"), &unit);
    EXPECT_EQ(unit, 2);
    EXPECT_TRUE(bindings.hasPosition);
    EXPECT_TRUE(bindings.hasTexCoord);
    EXPECT_TRUE(bindings.hasMvp);
    EXPECT_EQ(bindings.mvpLocation, linked->uniformLocation("mvp"));
    // The locations are those of this link; the bindings apply to the next one.
    EXPECT_EQ(bindings.positionLocation, linked->attributeLocation("position"));
    // After relinking, position and texCoord take the locations set before the link: 0 and 1.
    ASSERT_TRUE(linked->link());
    EXPECT_EQ(linked->attributeLocation("position"), 0);
    EXPECT_EQ(linked->attributeLocation("texCoord"), 1);

    GLint current = -1;
    // setupProgramBindings must leave no program current.
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
}

namespace {

// Counts how often each hook runs and records the context passed to afterBind.
struct CountingBindings : OGL::ProgramBindHelper {
    void afterSetup() override { ++setups; }
    void afterBind(OGL::Context* context) override
    {
        ++binds;
        boundWith = context;
    }
    int setups = 0;
    int binds = 0;
    OGL::Context* boundWith = nullptr;
};

} // namespace

TEST_F(ShaderManagerTest, BindingAProgramBindsItsSetSamplersThenRunsTheHook)
{
    std::unique_ptr<OGL::Program> linked = program("vertex_pos_mvp_tex.vs", "fragment_tex_col_tex_mask_tex.fs");
    ASSERT_NE(linked, nullptr);
    CountingBindings bindings;
    setupProgramBindings(bindings, linked.get());
    EXPECT_EQ(bindings.setups, 1);
    ASSERT_EQ(bindings.samplers.size(), 2u);
    OGL::Texture* mask = context->createTexture(2);
    owned.emplace_back(mask);
    mask->create();
    // Only the second sampler gets a texture; the first keeps a null texture.
    bindings.samplers[1].texture = mask;

    bindProgram(bindings, context.get());
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), linked->handle);
    // Unit 0 stays unbound because its sampler has no texture, while unit 1 receives the mask.
    EXPECT_FALSE(context->textureUnits[0].bound);
    EXPECT_EQ(context->textureUnits[1].texture, mask);
    EXPECT_EQ(bindings.binds, 1);
    EXPECT_EQ(bindings.boundWith, context.get());
    linked->unbind();
    linked->destroy();
}

TEST(MemoryManagerTest, ReleasingMoreThanAccountedIsRefused)
{
    // instance() must return the same object on every call, so state is shared with every other
    // test.
    MemoryManager& memory = MemoryManager::instance();
    EXPECT_EQ(&memory, &MemoryManager::instance());
    // The count is shared across tests, so only changes relative to this starting value are
    // checked.
    const uint64_t buffers = memory.bufferBytes;
    memory.add(MemoryManager::Buffers, 4);
    TestSupport::LogCapture log;
    // A release above the counted total is refused as a whole. The earlier +4 is still there
    // afterwards.
    memory.release(MemoryManager::Buffers, buffers + 10);
    EXPECT_TRUE(log.contains("Can't release more memory than the amount allocated.", "error"));
    EXPECT_EQ(log.lines().front().source, "MemoryManager");
    EXPECT_EQ(memory.bufferBytes, buffers + 4);
    // Returns the count to where the test found it.
    memory.release(MemoryManager::Buffers, 4);
    EXPECT_EQ(memory.bufferBytes, buffers);
}
