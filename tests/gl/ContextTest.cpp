/*
 * Tests OGL3::ContextGL3 on the fixture's live GL window. It covers initialisation over the shader
 * catalogue and its failure paths, integer queries, capability and state codes mapped to GL enums,
 * clearing, texture-unit bookkeeping and the objects the factories create. Most tests use the
 * fixture's context, which is already initialised. Tests about initialisation build a second
 * context in fresh over the resources in other, so a failure never disturbs the fixture's context.
 * OldContextTest opens its own window that reports version 3.2 to check the version floor.
 */
#include "GLFixture.h"

#include "gl/DrawMode.h"
#include "gl/FrameBuffer.h"
#include "gl/Mesh.h"
#include "gl/ShaderManager.h"
#include "gl/Transforms.h"
#include "gl/Texture.h"
#include "gl/Utils.h"
#include "gl/VertexArrayObject.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <string>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace Vorlanex;
using GLTestSupport::GLFixture;

namespace {

class ContextTest : public GLFixture {
protected:
    // A copy of the real shader directory in which edit can break things.
    void copyCatalogue(const TestSupport::TempDir& dir)
    {
        // A recursive copy places the catalogue's OGL subdirectory under dir, which is where the
        // context looks for shaders.
        std::filesystem::copy(GLTestSupport::shadersDir(), dir.path(), std::filesystem::copy_options::recursive);
    }

    // Initialises a fresh context on the shaders of dir.
    bool initializeWith(const std::string& shadersDir)
    {
        // initialize receives other rather than the fixture's resources, so this change of
        // directory stays local.
        other.shadersDir = shadersDir;
        // Every call replaces the previous fresh context.
        fresh = std::make_unique<OGL3::ContextGL3>();
        return fresh->initialize(&other);
    }

    GLint integer(GLenum name)
    {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }

    RendererResources other;
    std::unique_ptr<OGL3::ContextGL3> fresh;

    void TearDown() override
    {
        // fresh is released before the fixture's own teardown runs.
        fresh.reset();
        GLFixture::TearDown();
    }
};

} // namespace

TEST_F(ContextTest, InitializeCompilesTheWholeCatalogue)
{
    // 33 shaders are expected, and every name in kShaderFiles must appear among them exactly once.
    EXPECT_EQ(context->shaderManager->shaders.size(), 33u);
    for (const char* file : OGL3::ContextGL3::kShaderFiles)
        EXPECT_EQ(context->shaderManager->shaders.count(file), 1u) << file;
    // The manager's directory is shadersDir plus OGL/ with a trailing slash. shaderDirectory()
    // returns the same path without it.
    EXPECT_EQ(context->shaderManager->directory, resources.shadersDir + "OGL/");
    EXPECT_EQ(context->shaderDirectory(), resources.shadersDir + "OGL");
    EXPECT_EQ(context->resources(), &resources);
    EXPECT_EQ(context->shaderManager->context, context.get());
}

TEST_F(ContextTest, InitializeLogsWhatItFound)
{
    TestSupport::LogCapture log;
    // A second context on the same directory must initialise and log no error line at all.
    ASSERT_TRUE(initializeWith(resources.shadersDir));
    EXPECT_TRUE(log.contains("Version major: 4", "info"));
    EXPECT_TRUE(log.contains("Read " + resources.shadersDir + "OGL/vertex_pos_mvp_tex.vs", "info"));
    for (const auto& line : log.lines())
        EXPECT_NE(line.level, "error") << line.message;
}

TEST_F(ContextTest, AMissingShaderDirectoryFailsInitialization)
{
    TestSupport::LogCapture log;
    EXPECT_FALSE(initializeWith("/nonexistent/GLSL/"));
    // The message shows OGL/ appended to the path that was given.
    EXPECT_TRUE(log.contains("Shader directory /nonexistent/GLSL/OGL/ does not exist, initialization failed", "error"));
    // Initialisation stops before any shader is compiled.
    EXPECT_TRUE(fresh->shaderManager->shaders.empty());
}

TEST_F(ContextTest, AShaderFileMissingOrNotCompilingFailsInitialization)
{
    TestSupport::TempDir dir;
    copyCatalogue(dir);
    // Two broken files: one removed and one that is not GLSL. Initialisation carries on past the
    // first, reports both, and keeps the other 31.
    std::filesystem::remove(dir.file("OGL/fragment_white.fs"));
    std::ofstream(dir.file("OGL/vertex_particle.vs")) << "#version 330 core\nthis is not GLSL\n";
    TestSupport::LogCapture log;
    // Catches and throws away whatever the failing files print to stdout.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(initializeWith(dir.path() + "/"));
    testing::internal::GetCapturedStdout();
    const std::string directory = dir.path() + "/OGL/";
    EXPECT_TRUE(log.contains("Shader " + directory + "fragment_white.fs could not be read or compiled", "error"));
    EXPECT_TRUE(log.contains("Shader " + directory + "vertex_particle.vs could not be read or compiled", "error"));
    EXPECT_TRUE(log.contains("2 shader files could not be used, initialization failed", "error"));
    EXPECT_EQ(fresh->shaderManager->shaders.size(), 31u);
    // A file that failed to compile is not kept in shaders.
    EXPECT_EQ(fresh->shaderManager->shaders.count("vertex_particle.vs"), 0u);
}

TEST_F(ContextTest, NoCurrentContextOrResourcesFailsInitialization)
{
    TestSupport::LogCapture log;
    // With no context current, initialize must fail. The window's context is made current again
    // for the second check and for teardown.
    glfwMakeContextCurrent(nullptr);
    EXPECT_FALSE(initializeWith(resources.shadersDir));
    EXPECT_TRUE(log.contains("No context bound, initialization failed", "error"));
    glfwMakeContextCurrent(window);
    fresh = std::make_unique<OGL3::ContextGL3>();
    EXPECT_FALSE(fresh->initialize(nullptr));
    EXPECT_TRUE(log.contains("No renderer resources given, initialization failed", "error"));
}

TEST_F(ContextTest, GetIntegerAsksOnlyForKnownValues)
{
    // Code 0 is the maximum texture size, which must be at least 4096. Code 1 is non-negative, and
    // the unknown codes 2 and -1 give -1.
    EXPECT_GE(context->getInteger(0), 4096);
    EXPECT_EQ(context->getInteger(0), integer(GL_MAX_TEXTURE_SIZE));
    EXPECT_GE(context->getInteger(1), 0);
    EXPECT_EQ(context->getInteger(2), -1);
    EXPECT_EQ(context->getInteger(-1), -1);
}

TEST_F(ContextTest, CapabilitiesMapToGLCapabilities)
{
    // Capability codes paired with their GL counterparts. Code 0 is expected to act on blending,
    // just like 64.
    const std::vector<std::pair<unsigned, GLenum>> capabilities{
        {2, GL_CULL_FACE}, {4, GL_DEPTH_TEST}, {8, GL_RASTERIZER_DISCARD}, {16, GL_STENCIL_TEST},
        {64, GL_BLEND},    {0, GL_BLEND}};
    for (const auto& [capability, glCapability] : capabilities) {
        context->setCapability(capability, true);
        EXPECT_TRUE(glIsEnabled(glCapability)) << capability;
        context->setCapability(capability, false);
        EXPECT_FALSE(glIsEnabled(glCapability)) << capability;
    }
}

TEST_F(ContextTest, StateSettersReachGL)
{
    const int rect[4] = {1, 2, 30, 40};
    context->setViewport(rect);
    EXPECT_EQ(context->getViewport(), (std::array<int, 4>{1, 2, 30, 40}));

    // Code 2 means source alpha, 3 means one minus source alpha and 0 means one. A value that is
    // already a GL enum, such as GL_DST_COLOR, passes through unchanged.
    context->setBlendFunc(2, 3);
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    context->setBlendFunc(0, GL_DST_COLOR);
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_DST_COLOR);

    // Stencil function code 1 is GL_EQUAL; the reference and mask pass through as given.
    context->setStencilFunc(1, 3, 0x0f);
    EXPECT_EQ(integer(GL_STENCIL_FUNC), GL_EQUAL);
    EXPECT_EQ(integer(GL_STENCIL_REF), 3);
    EXPECT_EQ(integer(GL_STENCIL_VALUE_MASK), 0x0f);
    // Codes 1, 7 and 2 become keep, invert and replace, for stencil fail, depth fail and depth
    // pass respectively.
    context->setStencilOp(1, 7, 2);
    EXPECT_EQ(integer(GL_STENCIL_FAIL), GL_KEEP);
    EXPECT_EQ(integer(GL_STENCIL_PASS_DEPTH_FAIL), GL_INVERT);
    EXPECT_EQ(integer(GL_STENCIL_PASS_DEPTH_PASS), GL_REPLACE);
    // All or nothing: false writes a mask of 0 and true writes 0xFF.
    context->setStencilMask(false);
    EXPECT_EQ(integer(GL_STENCIL_WRITEMASK), 0);
    context->setStencilMask(true);
    EXPECT_EQ(integer(GL_STENCIL_WRITEMASK), 255);

    context->setDepthMask(false);
    EXPECT_EQ(integer(GL_DEPTH_WRITEMASK), GL_FALSE);
    context->setDepthMask(true);
    GLboolean colours[4] = {};
    context->setColorMask(true, false, true, false);
    glGetBooleanv(GL_COLOR_WRITEMASK, colours);
    EXPECT_TRUE(colours[0] && !colours[1] && colours[2] && !colours[3]);
    context->setColorMask(true, true, true, true);

    GLint modes[2] = {};
    // With first argument 2, mode 1 gives lines and mode 2 gives points. Mode 0 must also be
    // accepted without a GL error.
    context->setPolygonMode(2, 1);
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);
    context->setPolygonMode(2, 2);
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_POINT);
    context->setPolygonMode(2, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ContextTest, ClearSevenClearsColourDepthAndStencilAtOnce)
{
    makeTarget(4, 4, OGL::ComponentType::UnsignedByte);
    // Depth 0.25 and stencil 9 are written first, so the clear below can be seen to reset them.
    // The clear values are then put back to 1.0 and 0.
    glClearDepth(0.25);
    glClearStencil(9);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glClearDepth(1.0);
    glClearStencil(0);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    context->setClearColor(white);
    // 7 combines the colour, depth and stencil clear bits.
    context->clear(7);
    GLuint depthStencil = 0;
    // GL_UNSIGNED_INT_24_8 packs depth into the top 24 bits and stencil into the low 8. After the
    // clear, depth is 1.0, which reads back as 0xFFFFFF.
    glReadPixels(1, 1, 1, 1, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, &depthStencil);
    EXPECT_EQ(depthStencil >> 8, 0xFFFFFFu);
    EXPECT_EQ(depthStencil & 0xFFu, 0u);
    uint8_t rgba[4] = {};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(rgba[0], 255);
}

TEST_F(ContextTest, TextureUnitsRecordWhatIsBound)
{
    OGL::Texture* texture = context->createTexture(2);
    owned.emplace_back(texture);
    texture->create();
    texture->allocate2D(1, 1, 4, OGL::ComponentType::UnsignedByte, nullptr);
    // Records the texture on unit 2 and leaves that unit active, as the GL_ACTIVE_TEXTURE check
    // shows.
    context->bindTexture(2, texture);
    EXPECT_TRUE(context->textureUnits[2].bound);
    EXPECT_EQ(context->textureUnits[2].texture, texture);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
    EXPECT_EQ(static_cast<GLuint>(integer(GL_TEXTURE_BINDING_2D)), texture->handle);

    // Another unit is active when unbinding, so unbindTexture must select unit 2 by itself.
    context->activeTexture(5);
    context->unbindTexture(2);
    EXPECT_FALSE(context->textureUnits[2].bound);
    EXPECT_EQ(context->textureUnits[2].texture, nullptr);
    glActiveTexture(GL_TEXTURE2);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
    context->bindTexture(2, texture);
    // Binding null counts as unbinding, both in the record and in GL.
    context->bindTexture(2, nullptr);
    EXPECT_FALSE(context->textureUnits[2].bound);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
    context->unbindTexture(3); // nothing bound there: nothing happens
    // Unbinding unit 12 must not fail either.
    context->unbindTexture(12);
    EXPECT_FALSE(context->textureUnits[3].bound);

    // A texture destroyed while a unit still records it (a pruned data set's)
    // is never touched again.
    auto* gone = context->createTexture(2);
    gone->create();
    gone->allocate2D(1, 1, 4, OGL::ComponentType::UnsignedByte, nullptr);
    context->bindTexture(4, gone);
    // Unit 4's record now points at a freed texture. Unbinding must still reset both the record
    // and GL's binding.
    gone->destroy();
    delete gone;
    context->unbindTexture(4);
    EXPECT_FALSE(context->textureUnits[4].bound);
    glActiveTexture(GL_TEXTURE4);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
}

TEST_F(ContextTest, FactoryDefaults)
{
    // Code 0 gives a 1D texture, and any other code, such as 7, gives a 2D one.
    std::unique_ptr<OGL::Texture> line(context->createTexture(0));
    std::unique_ptr<OGL::Texture> plane(context->createTexture(7));
    EXPECT_EQ(line->dimensions, 1);
    EXPECT_EQ(plane->dimensions, 2);
    // No GL name exists until create is called.
    EXPECT_EQ(line->handle, 0u);
    std::unique_ptr<OGL::DrawMode> drawMode(context->createDrawMode());
    EXPECT_EQ(drawMode->mode, 0);
    EXPECT_EQ(drawMode->primitive, OGL::Primitive::Triangles);
    EXPECT_EQ(drawMode->indexType, OGL::ComponentType::UnsignedInt);
    EXPECT_EQ(drawMode->count, 0);
    EXPECT_EQ(context->metresPerPixel, 0.0f);
    EXPECT_EQ(context->transforms->modelViewProjection, glm::mat4(1.0f));
    EXPECT_EQ(context->transforms->eye, glm::vec3(0.0f));
}

TEST_F(ContextTest, UtilsLogTheImplementationAndMakeATriangle)
{
    std::unique_ptr<OGL::Utils> utils(context->createUtils());
    TestSupport::LogCapture log;
    // Every line must come from OGL3::Utils, and the vendor and extension-count lines must be
    // among them.
    utils->logInfo();
    bool vendor = false;
    bool extensions = false;
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.source, "OGL3::Utils");
        vendor = vendor || line.message.rfind("Vendor: ", 0) == 0;
        extensions = extensions || line.message.rfind("Number of extensions: ", 0) == 0;
    }
    EXPECT_TRUE(vendor);
    EXPECT_TRUE(extensions);
    // A triangle drawn with 3 vertices in mode 0, from one attribute array over one buffer.
    std::unique_ptr<OGL::Mesh> triangle(utils->createTriangleMesh(context.get()));
    ASSERT_NE(triangle, nullptr);
    EXPECT_EQ(triangle->drawMode->count, 3);
    EXPECT_EQ(triangle->drawMode->mode, 0);
    EXPECT_EQ(triangle->vao->attribArrays.size(), 1u);
    EXPECT_EQ(triangle->buffers.size(), 1u);
}

namespace {

// A context that reports OpenGL 3.2: Mesa's version override, set before the
// window's context is made.
class OldContextTest : public GLFixture {
protected:
    void SetUp() override
    {
        // The override must already be in the environment when the window's context is created. It
        // is removed straight after, so nothing later inherits it.
        setenv("MESA_GL_VERSION_OVERRIDE", "3.2", 1);
        ASSERT_TRUE(openWindow(3, 2));
        unsetenv("MESA_GL_VERSION_OVERRIDE");
        // Mesa reads the override when the process first opens the display;
        // ctest runs every test in a process of its own.
        std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        // A prefix test: the reported version must start with 3.2, or the test is skipped.
        if (version.rfind("3.2", 0) != 0)
            GTEST_SKIP() << "the display was opened before the override was set";
        resources.shadersDir = GLTestSupport::shadersDir();
        // Left uninitialised here, because the test calls initialize itself.
        context = std::make_unique<OGL3::ContextGL3>();
    }
};

} // namespace

TEST_F(OldContextTest, AContextBelow33IsRefused)
{
    TestSupport::LogCapture log;
    // The version is still logged, then initialisation is refused before any shader is compiled.
    EXPECT_FALSE(context->initialize(&resources));
    EXPECT_TRUE(log.contains("Version major: 3"));
    EXPECT_TRUE(log.contains("Version minor: 2"));
    EXPECT_TRUE(log.contains(
        "The version of current OpenGL context is too low, the minimal required version is OpenGL 3.3.", "error"));
    EXPECT_TRUE(log.contains(
        "Please update your graphic card driver or use a graphic card that supports OpenGL 3.3.", "error"));
    EXPECT_TRUE(context->shaderManager->shaders.empty());
}
