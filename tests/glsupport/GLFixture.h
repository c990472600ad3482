#pragma once

#include "gl/Object.h"
#include "gl/RendererResources.h"
#include "gl/ogl3/ContextGL3.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace OGL {
class BindableObject;
class Buffer;
class FrameBuffer;
class Program;
class VertexArrayObject;
} // namespace OGL

namespace GLTestSupport {

// The demo workspace's shader directory, as the application passes it.
std::string shadersDir();

// A hidden window with its own OpenGL 3.3 core context, current for the test,
// and the system's context initialised on it with the real shader catalogue.
class GLFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the window and its GL context; false when that fails.
    bool openWindow(int major, int minor);
    // A frame buffer of RGBA colour of that type with depth-stencil, bound,
    // with the viewport over it.
    OGL::FrameBuffer* makeTarget(int width, int height, OGL::ComponentType type);
    // A program from two GLSL texts; null (with a failed expectation) when it does not link.
    OGL::Program* programFromSources(const std::string& vertex, const std::string& fragment);
    // A buffer of that kind holding size bytes, copied from data when it is not null.
    OGL::Buffer* makeBuffer(OGL::BufferKind kind, unsigned size, const void* data);
    // A vertex array holding the objects (attribute arrays and an element
    // buffer), recorded by binding each once inside it; left unbound.
    OGL::VertexArrayObject* makeVertexArray(const std::vector<OGL::BindableObject*>& objects);

    GLFWwindow* window = nullptr;
    RendererResources resources;
    std::unique_ptr<OGL3::ContextGL3> context;
    // Deleted, with their GL names given back, before the context goes.
    std::vector<std::unique_ptr<OGL::Object>> owned;
};

} // namespace GLTestSupport
