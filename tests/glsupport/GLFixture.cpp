/*
 * Opens a hidden GLFW window with a 3.3 core context and initialises ContextGL3 on it with the
 * demo workspace's resources. It then hands tests GL objects that it keeps in owned. Each make
 * helper pushes its object into owned right after creating it. TearDown can then delete everything
 * with the context current, before the context itself goes.
 */
#include "GLFixture.h"

#include "gl/Buffer.h"
#include "gl/FrameBuffer.h"
#include "gl/Program.h"
#include "gl/Shader.h"
#include "gl/VertexArrayObject.h"

namespace GLTestSupport {

std::string shadersDir()
{
    return std::string(VORLANEX_DEMO_WORKSPACE) + "/GLSL/";
}

bool GLFixture::openWindow(int major, int minor)
{
    if (glfwInit() != GLFW_TRUE)
        return false;
    // Hints are reset first, so hints left by earlier windows in the process do not carry over.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, major);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, minor);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    // Some platforms, macOS among them, give a core profile only to forward-compatible requests.
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    // Small and hidden: the window only has to carry the context.
    window = glfwCreateWindow(64, 64, "Vorlanex GL tests", nullptr, nullptr);
    if (window == nullptr)
        return false;
    glfwMakeContextCurrent(window);
    return true;
}

void GLFixture::SetUp()
{
    ASSERT_TRUE(openWindow(3, 3)) << "no OpenGL 3.3 core context (is DISPLAY set?)";
    resources.shadersDir = shadersDir();
    resources.arrowsDir = std::string(VORLANEX_DEMO_WORKSPACE) + "/images/arrows/pgm/";
    resources.windBarbsDir = std::string(VORLANEX_DEMO_WORKSPACE) + "/images/windBarbs/pgm/";
    context = std::make_unique<OGL3::ContextGL3>();
    ASSERT_TRUE(context->initialize(&resources));
}

void GLFixture::TearDown()
{
    // The window's context is made current again, so the objects below are deleted in it.
    if (window != nullptr)
        glfwMakeContextCurrent(window);
    owned.clear();
    context.reset();
    if (window != nullptr)
        glfwDestroyWindow(window);
    // GLFW stays initialised to the end of the process: terminating it unloads
    // Mesa's driver, whose globals still hold its caches, and LeakSanitizer
    // would report those as leaks.
    window = nullptr;
}

OGL::FrameBuffer* GLFixture::makeTarget(int width, int height, OGL::ComponentType type)
{
    OGL::FrameBuffer* target = context->createFrameBuffer();
    // Ownership is taken before create and allocate, so the target is freed even when allocation
    // fails.
    owned.emplace_back(target);
    target->create();
    EXPECT_TRUE(target->allocate(width, height, type));
    target->bind();
    int viewport[4] = {0, 0, width, height};
    context->setViewport(viewport);
    return target;
}

OGL::Program* GLFixture::programFromSources(const std::string& vertex, const std::string& fragment)
{
    OGL::Shader* stages[2] = {context->createShader(OGL::ShaderStage::Vertex, "test.vs"),
                              context->createShader(OGL::ShaderStage::Fragment, "test.fs")};
    // Both stages are owned before their sources are set, so they are freed whether or not they
    // compile.
    owned.emplace_back(stages[0]);
    owned.emplace_back(stages[1]);
    EXPECT_TRUE(stages[0]->setSource(context.get(), vertex));
    EXPECT_TRUE(stages[1]->setSource(context.get(), fragment));
    OGL::Program* program = context->createProgram();
    owned.emplace_back(program);
    program->create();
    program->attachShaderArray(stages, 2);
    EXPECT_TRUE(program->link());
    return program;
}

OGL::Buffer* GLFixture::makeBuffer(OGL::BufferKind kind, unsigned size, const void* data)
{
    OGL::Buffer* buffer = context->createBuffer(kind);
    owned.emplace_back(buffer);
    buffer->allocate(size, data, OGL::BufferUsage::StaticDraw);
    return buffer;
}

OGL::VertexArrayObject* GLFixture::makeVertexArray(const std::vector<OGL::BindableObject*>& objects)
{
    OGL::VertexArrayObject* vao = context->createVertexArrayObject();
    owned.emplace_back(vao);
    vao->create();
    // Binding each object while the vertex array is bound records it in the array's state.
    // Unbinding afterwards keeps later binds from changing that state.
    vao->bind();
    for (OGL::BindableObject* object : objects) {
        vao->attach(object);
        object->bind();
    }
    vao->unbind();
    return vao;
}

} // namespace GLTestSupport
