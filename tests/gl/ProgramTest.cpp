/*
 * Exercises the shader, program, query, draw-mode and vertex-array wrappers against the live GL
 * context that GLFixture supplies. The helpers register created objects in the fixture's owned
 * list, build two triangles covering clip space, and count the samples that one draw passes
 * through a query. The tests check compile and file-read errors in the log and in captured stdout,
 * link failures, uniform introspection and setters, transform feedback, what the draw modes draw,
 * and which attached objects a vertex array deletes. Uniform reads and draws run with the program
 * bound. Tests that compare printed text redirect stdout or stderr before the call that prints it.
 */
#include "GLFixture.h"

#include "gl/Buffer.h"
#include "gl/DrawMode.h"
#include "gl/FrameBuffer.h"
#include "gl/Program.h"
#include "gl/Query.h"
#include "gl/Shader.h"
#include "gl/VertexArrayObject.h"
#include "gl/VertexAttribArray.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <memory>

using namespace Vorlanex;
using OGL::ShaderStage;

namespace {

const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec2 position;
uniform float a;
uniform vec2 b;
uniform mat4 mvp;
void main() { gl_Position = mvp * vec4(position * a + b, 0.0, 1.0); }
)";

const char* const kFragment = R"(#version 330 core
uniform sampler2D texture0;
uniform ivec2 flags;
uniform uint count;
out vec4 fragColor;
void main() { fragColor = texture(texture0, vec2(0.5)) + vec4(flags, count, 1.0); }
)";

class ProgramTest : public GLTestSupport::GLFixture {
protected:
    // Creates a shader with no source yet and registers it in the fixture's owned list, so the
    // test only uses the returned raw pointer and never deletes it.
    OGL::Shader* shader(ShaderStage stage, const std::string& name)
    {
        OGL::Shader* made = context->createShader(stage, name);
        owned.emplace_back(made);
        return made;
    }

    // Full-viewport triangles drawn as arrays of 2-D positions.
    OGL::VertexArrayObject* quad(std::unique_ptr<OGL::DrawMode>& drawMode)
    {
        // Six 2-D corners, (-1,-1),(1,-1),(1,1) and (-1,-1),(1,1),(-1,1), form two triangles that
        // span -1..1 on both axes, so every pixel of the render target is covered.
        static const float corners[12] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
        OGL::Buffer* buffer = makeBuffer(OGL::BufferKind::VertexData, sizeof corners, corners);
        OGL::VertexArrayObject* vao =
            makeVertexArray({context->createVertexAttribArray(0, 2, buffer, OGL::ComponentType::Float, 0, 0)});
        // The draw mode goes back through the reference because the caller owns it, while the
        // buffer and vertex array come from fixture helpers.
        drawMode.reset(context->createDrawMode());
        // Six vertices, three for each triangle.
        drawMode->count = 6;
        return vao;
    }

    // Brackets one draw with a SamplesPassed query and returns the count of fragments that passed.
    // The caller must already have bound the program and vertex array. The query is destroyed
    // before it is deleted; the last draw test shows that deleting without destroy prints a
    // report.
    uint32_t samplesPassed(OGL::DrawMode& drawMode)
    {
        OGL::Query* query = context->createQuery();
        query->create();
        query->begin(OGL::QueryKind::SamplesPassed);
        drawMode.draw();
        query->end();
        uint32_t result = query->result();
        query->destroy();
        delete query;
        return result;
    }
};

} // namespace

// A fragment shader that assigns to an undeclared name must fail to compile but keep its GL
// handle. It must log an error from OGL3::Shader that starts with the compile-failure prefix and
// print the compiler log, which names the identifier, to stdout.
TEST_F(ProgramTest, ACompileErrorIsLoggedAndWritten)
{
    TestSupport::LogCapture log;
    OGL::Shader* broken = shader(ShaderStage::Fragment, "broken.fs");
    // Capture begins before setSource because the compiler log is printed during the call.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(broken->setSource(context.get(), "#version 330 core\nvoid main() { undeclared = 1; }\n"));
    std::string written = testing::internal::GetCapturedStdout();
    EXPECT_NE(broken->handle, 0u);
    auto lines = log.lines();
    ASSERT_FALSE(lines.empty());
    const auto& line = lines.back();
    EXPECT_EQ(line.level, "error");
    EXPECT_EQ(line.source, "OGL3::Shader");
    // rfind(prefix, 0) can only match at position 0, so comparing its result with 0 is a
    // starts-with check.
    EXPECT_EQ(line.message.rfind("Shader compilation has failed . Log:\n ", 0), 0u);
    EXPECT_NE(written.find("undeclared"), std::string::npos);

    // An empty source is refused before compiling and gets its own error message.
    EXPECT_FALSE(shader(ShaderStage::Vertex, "empty.vs")->setSource(context.get(), ""));
    EXPECT_TRUE(log.contains("Text source is empty.", "error"));
}

// Covers two paths that cannot be read as a file. In each case the load fails, the path is still
// recorded and the shader handle is already created. Exactly two log lines appear: an info "Read"
// line, then an error from File.
TEST_F(ProgramTest, AFileThatCannotBeReadIsNotCompiled)
{
    TestSupport::TempDir dir;
    for (const std::string& path : {dir.file("missing.vs"), dir.path()}) {
        SCOPED_TRACE(path);
        // The capture is scoped inside the loop so that each path is checked against only its own
        // two lines.
        TestSupport::LogCapture log;
        OGL::Shader* missing = shader(ShaderStage::Vertex, "missing.vs");
        EXPECT_FALSE(missing->loadFile(context.get(), path));
        EXPECT_EQ(missing->path, path);
        EXPECT_NE(missing->handle, 0u);
        auto lines = log.lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].message, "Read " + path);
        EXPECT_EQ(lines[0].level, "info");
        EXPECT_EQ(lines[1].source, "File");
        EXPECT_EQ(lines[1].message.rfind("Error opening file " + path + " : ", 0), 0u);
    }
}

// Both stages compile on their own. The link fails because the declared function has no body
// anywhere, and the error must name both shader files in attach order.
TEST_F(ProgramTest, ALinkFailureNamesItsShaders)
{
    OGL::Shader* vertex = shader(ShaderStage::Vertex, "a.vs");
    OGL::Shader* fragment = shader(ShaderStage::Fragment, "b.fs");
    // The vertex stage calls a function that no stage defines.
    ASSERT_TRUE(vertex->setSource(context.get(), "#version 330 core\nfloat missing();\n"
                                                 "void main() { gl_Position = vec4(missing()); }\n"));
    ASSERT_TRUE(fragment->setSource(context.get(), "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n"));
    OGL::Program* program = context->createProgram();
    owned.emplace_back(program);
    program->create();
    program->attachShaders({vertex, fragment});
    // The log capture starts after compilation so that the checks see only the link output.
    TestSupport::LogCapture log;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(program->link());
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(log.contains("Link fail between a.vs b.fs ", "error"));
    // The stderr prefix is checked only when something was written there. The test passes whether
    // or not the link error also reaches stderr.
    if (!written.empty()) {
        EXPECT_EQ(written.rfind("OGL3::Program Link fail between a.vs b.fs \nLog: ", 0), 0u);
    }
    // A failed link leaves both shaders in the program's list.
    EXPECT_EQ(program->shaders.size(), 2u);
}

// Both sources use every uniform in their output, so all six stay active: a, b and mvp from the
// vertex stage, and texture0, flags and count from the fragment stage.
TEST_F(ProgramTest, LocationsActiveUniformsAndSetters)
{
    OGL::Program* program = programFromSources(kVertex, kFragment);
    EXPECT_EQ(program->attributeLocation("position"), 0);
    EXPECT_EQ(program->uniformLocation("nothing"), -1);
    EXPECT_EQ(program->activeUniformCount(), 6);
    std::map<std::string, OGL::UniformType> types;
    // The active-uniform index order is up to the driver, so names are collected into a map and
    // compared as a set of name/type pairs.
    for (int i = 0; i < program->activeUniformCount(); ++i)
        types[program->activeUniformName(static_cast<unsigned>(i))] = program->activeUniformType(static_cast<unsigned>(i));
    EXPECT_EQ(types, (std::map<std::string, OGL::UniformType>{{"a", OGL::UniformType::Float},
                                                              {"b", OGL::UniformType::Vec2},
                                                              {"mvp", OGL::UniformType::Mat4},
                                                              {"texture0", OGL::UniformType::Sampler2D},
                                                              {"flags", OGL::UniformType::IVec2},
                                                              {"count", OGL::UniformType::UnsignedInt}}));

    // The setters run with the program bound. glGetError must report nothing afterwards, including
    // after the location -1 call.
    program->bind();
    const float two[2] = {1.5f, -2.0f};
    const bool flags[2] = {true, false};
    // Element i holds i+1. Reading the matrix back in the same order gives floats[14] == 15.
    const float matrix[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    program->setUniformFloat(program->uniformLocation("a"), 0.75f);
    program->setUniformVec2(program->uniformLocation("b"), two);
    program->setUniformIVec2(program->uniformLocation("flags"), flags);
    program->setUniformUInt(program->uniformLocation("count"), 7u);
    program->setUniformMat4(program->uniformLocation("mvp"), matrix);
    program->setUniformInt(program->uniformLocation("texture0"), 3);
    program->setUniformFloat(-1, 1.0f); // ignored by GL
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Sixteen floats are enough to receive the mat4, the largest uniform read back here.
    float floats[16] = {};
    glGetUniformfv(program->handle, program->uniformLocation("b"), floats);
    EXPECT_EQ(floats[1], -2.0f);
    glGetUniformfv(program->handle, program->uniformLocation("mvp"), floats);
    EXPECT_EQ(floats[14], 15.0f);
    GLint ints[2] = {};
    glGetUniformiv(program->handle, program->uniformLocation("flags"), ints);
    // The bools true and false come back as the integers 1 and 0.
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[1], 0);
    GLuint count = 0;
    glGetUniformuiv(program->handle, program->uniformLocation("count"), &count);
    EXPECT_EQ(count, 7u);
    program->unbind();

    // The name is saved first because destroy zeroes handle, and glIsProgram must then report the
    // name as deleted.
    GLuint name = program->handle;
    program->destroy();
    // A second destroy must do nothing more; the handle stays 0.
    program->destroy();
    EXPECT_EQ(program->handle, 0u);
    EXPECT_FALSE(glIsProgram(name));
}

// A vertex-only program writes value*2 into "doubled". The four floats drawn as points must come
// back doubled in the output buffer, and the query must count four primitives written.
TEST_F(ProgramTest, TransformFeedbackCapturesTheVaryings)
{
    OGL::Shader* vertex = shader(ShaderStage::Vertex, "double.vs");
    ASSERT_TRUE(vertex->setSource(context.get(), "#version 330 core\nlayout(location = 0) in float value;\n"
                                                 "out float doubled;\nvoid main() { doubled = value * 2.0; }\n"));
    OGL::Program* program = context->createProgram();
    owned.emplace_back(program);
    program->create();
    program->attachShaders({vertex});
    // GL applies transform feedback varyings at link time, so they are set before link().
    program->setFeedbackVaryings({"doubled"}, OGL::FeedbackMode::InterleavedAttributes);
    ASSERT_TRUE(program->link());

    const float values[4] = {1.0f, -2.0f, 3.5f, 10.0f};
    OGL::Buffer* input = makeBuffer(OGL::BufferKind::VertexData, sizeof values, values);
    // Same byte size as the input (four floats), allocated without data to receive the captured
    // values.
    OGL::Buffer* output = makeBuffer(OGL::BufferKind::VertexData, sizeof values, nullptr);
    OGL::VertexArrayObject* vao =
        makeVertexArray({context->createVertexAttribArray(0, 1, input, OGL::ComponentType::Float, 0, 0)});
    std::unique_ptr<OGL::DrawMode> drawMode(context->createDrawMode());
    // With points, each of the four vertices is one primitive, which gives the expected query
    // result of 4.
    drawMode->primitive = OGL::Primitive::Points;
    drawMode->count = 4;

    std::unique_ptr<OGL::Query> written(context->createQuery());
    written->create();
    // There is no fragment stage and only the vertex outputs matter, so rasterization is switched
    // off during the draw and restored afterwards.
    context->setCapability(OGL::Context::RasterizerDiscard, true);
    program->bind();
    vao->bind();
    // The output buffer is bound at index 0, which is where the single interleaved varying is
    // written.
    output->bindBase(0);
    written->begin(OGL::QueryKind::TransformFeedbackPrimitivesWritten);
    drawMode->drawWithFeedback();
    written->end();
    vao->unbind();
    program->unbind();
    context->setCapability(OGL::Context::RasterizerDiscard, false);
    EXPECT_EQ(written->result(), 4u);
    EXPECT_EQ(written->kind, OGL::QueryKind::TransformFeedbackPrimitivesWritten);
    written->destroy();

    output->bind();
    // The input 1, -2 and 10 must read back as 2, -4 and 20.
    const auto* doubled = static_cast<const float*>(output->map(OGL::BufferAccess::ReadOnly));
    ASSERT_NE(doubled, nullptr);
    EXPECT_EQ(doubled[0], 2.0f);
    EXPECT_EQ(doubled[1], -4.0f);
    EXPECT_EQ(doubled[3], 20.0f);
    output->unmap();
    output->unbind();
}

TEST_F(ProgramTest, DrawModesDrawOnlyWhatTheyCan)
{
    // An 8x8 target has 64 pixels, so a full cover passes 64 samples.
    makeTarget(8, 8, OGL::ComponentType::UnsignedByte);
    OGL::Program* program =
        programFromSources("#version 330 core\nlayout(location = 0) in vec2 position;\n"
                           "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n",
                           "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    std::unique_ptr<OGL::DrawMode> drawMode;
    OGL::VertexArrayObject* vao = quad(drawMode);
    program->bind();
    vao->bind();
    EXPECT_EQ(samplesPassed(*drawMode), 64u);
    // With mode 2 the same six-vertex draw must pass no samples.
    drawMode->mode = 2;
    EXPECT_EQ(samplesPassed(*drawMode), 0u);

    OGL::Query* query = context->createQuery();
    query->create();
    query->begin(OGL::QueryKind::SamplesPassed);
    drawMode->mode = 0;
    drawMode->drawRange(0, 3); // one triangle: half the square, give or take the diagonal
    query->end();
    uint32_t half = query->result();
    // A triangle over half of the 64 pixels covers about 32. The bounds 24..40 leave room for the
    // pixels on the diagonal.
    EXPECT_GT(half, 24u);
    EXPECT_LT(half, 40u);
    query->begin(OGL::QueryKind::SamplesPassed);
    // With mode 1 the same range draw must pass nothing.
    drawMode->mode = 1;
    drawMode->drawRange(0, 3);
    query->end();
    EXPECT_EQ(query->result(), 0u);
    vao->unbind();
    program->unbind();

    // The captured text is the output of the query destructor, so capture must start before the
    // delete.
    testing::internal::CaptureStdout();
    delete query; // without destroy: the name is reported, not released
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OpenGL handle not released.");
}

// A vertex array keeps every attached object in objects, but only attribute arrays go in
// attribArrays. On destroy both lists are emptied, and the buffer must still be usable afterwards.
TEST_F(ProgramTest, VertexArraysOwnTheirAttributeArraysOnly)
{
    OGL::Buffer* buffer = context->createBuffer(OGL::BufferKind::Indices);
    owned.emplace_back(buffer);
    OGL::VertexArrayObject* vao = context->createVertexArrayObject();
    owned.emplace_back(vao);
    vao->create();
    OGL::VertexAttribSource source{buffer, 3, OGL::ComponentType::UnsignedShort};
    // The source supplies the buffer, the component count 3 and the component type. The remaining
    // arguments are checked to become index 2, stride 12 and offset 4.
    OGL::VertexAttribArray* attribute = context->createVertexAttribArrayFrom(2, source, 12, 4);
    EXPECT_EQ(attribute->index, 2u);
    EXPECT_EQ(attribute->components, 3);
    EXPECT_EQ(attribute->buffer, buffer);
    EXPECT_EQ(attribute->stride, 12);
    EXPECT_EQ(attribute->offset, 4u);
    EXPECT_EQ(attribute->componentType, OGL::ComponentType::UnsignedShort);
    vao->attach(buffer);
    vao->attach(attribute);
    EXPECT_EQ(vao->objects, (std::vector<OGL::BindableObject*>{buffer, attribute}));
    EXPECT_EQ(vao->attribArrays, (std::vector<OGL::VertexAttribArray*>{attribute}));
    vao->destroy(); // deletes the attribute array, keeps the buffer
    EXPECT_TRUE(vao->objects.empty());
    EXPECT_TRUE(vao->attribArrays.empty());
    // The buffer survived destroy: allocating still works and gives it a nonzero handle.
    buffer->allocate(4, nullptr, OGL::BufferUsage::StaticDraw);
    EXPECT_NE(buffer->handle, 0u);
}
