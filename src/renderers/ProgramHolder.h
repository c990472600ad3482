#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <memory>
#include <string>
#include <vector>

namespace OGL {
class Context;
class Program;
class ProgramBindHelper;
}

// A renderer's program with its bindings, both owned: the GL name goes back
// when the holder goes (GL context current). Without a program (a file missing
// from the catalogue, a link failure) every operation does nothing, so the
// renderer draws nothing.
class ProgramHolder {
public:
    ProgramHolder();
    ~ProgramHolder();
    ProgramHolder(const ProgramHolder&) = delete;
    ProgramHolder& operator=(const ProgramHolder&) = delete;

    // The program of two catalogue files. With bindings, its sampler units and
    // standard locations are set up; picking programs go without.
    bool create(OGL::Context* context, const std::string& vertexFile, const std::string& fragmentFile,
                bool withBindings = true);
    // A vertex-only program capturing the varyings by transform feedback.
    bool createFeedback(OGL::Context* context, const std::string& vertexFile, const std::vector<std::string>& varyings);
    bool valid() const;
    OGL::Program* program() const;

    // The program, the textures of its sampler table, then the post-bind step.
    void bind(OGL::Context* context);
    // The program alone.
    void use();
    void unuse();

    int location(const char* name) const;
    void set(int location, float value);
    void set(int location, unsigned value);
    void set(int location, const glm::vec2& value);
    // An ivec2 of 0 and 1.
    void set(int location, const glm::bvec2& value);
    void set(int location, const glm::vec3& value);
    void set(int location, const glm::vec4& value);
    void set(int location, const glm::mat4& value);
    // A null matrix leaves the uniform as it was.
    void set(int location, const glm::mat4* value);
    // Looked up at each call, for uniforms that depend on the entity drawn.
    template <typename T>
    void setNamed(const char* name, const T& value)
    {
        if (valid())
            set(location(name), value);
    }
    // (viewport width, viewport height) of the context, in pixels.
    void setViewport(OGL::Context* context, int location);

private:
    std::unique_ptr<OGL::ProgramBindHelper> _bindings;
};
