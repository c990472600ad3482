/*
 * Owns a GL program through a bind helper and forwards calls to it. create or createFeedback fills
 * _bindings; every other method checks valid() first, so when the program failed to build, binds
 * and uniform sets do nothing and location returns -1. The destructor destroys and deletes the
 * program the helper holds.
 */
#include "renderers/ProgramHolder.h"

#include "gl/Context.h"
#include "gl/Program.h"
#include "gl/ProgramBindHelper.h"
#include "gl/ProgramBindings.h"
#include "gl/ShaderManager.h"

#include <glm/gtc/type_ptr.hpp>

#include <array>

ProgramHolder::ProgramHolder() = default;

ProgramHolder::~ProgramHolder()
{
    if (_bindings && _bindings->program != nullptr) {
        _bindings->program->destroy();
        delete _bindings->program;
    }
}

bool ProgramHolder::create(OGL::Context* context, const std::string& vertexFile, const std::string& fragmentFile,
                           bool withBindings)
{
    if (context == nullptr || context->shaderManager == nullptr)
        return false;
    // The helper is made even when the shader manager returns no program; valid() then stays
    // false.
    OGL::Program* program = context->shaderManager->createProgram(vertexFile, fragmentFile);
    _bindings.reset(context->createProgramBindHelper());
    // With bindings the program is handed to setupProgramBindings with the helper; without, only
    // the helper's program pointer is filled in.
    if (withBindings)
        setupProgramBindings(*_bindings, program);
    else
        _bindings->program = program;
    return program != nullptr;
}

bool ProgramHolder::createFeedback(OGL::Context* context, const std::string& vertexFile,
                                   const std::vector<std::string>& varyings)
{
    if (context == nullptr || context->shaderManager == nullptr)
        return false;
    // The feedback program arrives with its own helper, replacing any earlier one.
    _bindings.reset(context->shaderManager->createFeedbackProgram(vertexFile, varyings));
    return valid();
}

bool ProgramHolder::valid() const
{
    return _bindings && _bindings->program != nullptr;
}

OGL::Program* ProgramHolder::program() const
{
    return _bindings ? _bindings->program : nullptr;
}

// bind goes through bindProgram with the helper, while use calls only the program's own bind.
void ProgramHolder::bind(OGL::Context* context)
{
    if (valid())
        bindProgram(*_bindings, context);
}

void ProgramHolder::use()
{
    if (valid())
        _bindings->program->bind();
}

void ProgramHolder::unuse()
{
    if (valid())
        _bindings->program->unbind();
}

int ProgramHolder::location(const char* name) const
{
    return valid() ? _bindings->program->uniformLocation(name) : -1;
}

void ProgramHolder::set(int location, float value)
{
    if (valid())
        _bindings->program->setUniformFloat(location, value);
}

void ProgramHolder::set(int location, unsigned value)
{
    if (valid())
        _bindings->program->setUniformUInt(location, value);
}

void ProgramHolder::set(int location, const glm::vec2& value)
{
    if (valid())
        _bindings->program->setUniformVec2(location, glm::value_ptr(value));
}

void ProgramHolder::set(int location, const glm::bvec2& value)
{
    if (valid()) {
        const bool values[2] = {value.x, value.y};
        _bindings->program->setUniformIVec2(location, values);
    }
}

void ProgramHolder::set(int location, const glm::vec3& value)
{
    if (valid())
        _bindings->program->setUniformVec3(location, glm::value_ptr(value));
}

void ProgramHolder::set(int location, const glm::vec4& value)
{
    if (valid())
        _bindings->program->setUniformVec4(location, glm::value_ptr(value));
}

void ProgramHolder::set(int location, const glm::mat4& value)
{
    if (valid())
        _bindings->program->setUniformMat4(location, glm::value_ptr(value));
}

void ProgramHolder::set(int location, const glm::mat4* value)
{
    // A null matrix leaves the uniform unchanged.
    if (value != nullptr)
        set(location, *value);
}

void ProgramHolder::setViewport(OGL::Context* context, int location)
{
    // The uniform gets the viewport's third and fourth entries, its width and height in GL's
    // order; the origin is dropped.
    std::array<int, 4> viewport = context->getViewport();
    set(location, glm::vec2(static_cast<float>(viewport[2]), static_cast<float>(viewport[3])));
}
