/*
 * Looks up compiled shaders by file name in the catalogue and links them into new programs the
 * caller owns; a feedback program also gets a ProgramBindHelper from the context, set up with
 * setupProgramBindings. Every failure returns null: a missing file is logged, and a failed link
 * destroys and deletes the half-built program. clear, also run by the destructor, gives each
 * shader's GL name back before deleting it.
 */
#include "gl/ShaderManager.h"

#include "gl/Context.h"
#include "gl/Program.h"
#include "gl/ProgramBindHelper.h"
#include "gl/ProgramBindings.h"
#include "gl/Shader.h"
#include "runtime/Log.h"

using Vorlanex::logMessage;
using Vorlanex::LogLevel::error;
using Vorlanex::LogLevel::info;

namespace {
const std::string kSource{"ShaderManager"};
}

ShaderManager::~ShaderManager()
{
    clear();
}

OGL::Shader* ShaderManager::catalogued(const std::string& file)
{
    auto found = shaders.find(file);
    if (found == shaders.end()) {
        logMessage(error, kSource, "Shader {} is not in the catalogue, no program is built", file);
        return nullptr;
    }
    return found->second;
}

OGL::Program* ShaderManager::linkProgram(const std::vector<OGL::Shader*>& stages,
                                         const std::vector<std::string>* varyings)
{
    OGL::Program* program = context->createProgram();
    program->create();
    program->attachShaders(stages);
    if (varyings != nullptr)
        program->setFeedbackVaryings(*varyings, OGL::FeedbackMode::InterleavedAttributes);
    if (!program->link()) {
        program->destroy();
        delete program;
        return nullptr;
    }
    return program;
}

OGL::Program* ShaderManager::createProgram(const std::string& vertexFile, const std::string& fragmentFile)
{
    logMessage(info, kSource, "Create program with {} and {}", vertexFile, fragmentFile);
    // Both files are looked up before the check, so each missing file gets its own error line.
    OGL::Shader* vertex = catalogued(vertexFile);
    OGL::Shader* fragment = catalogued(fragmentFile);
    if (vertex == nullptr || fragment == nullptr)
        return nullptr;
    return linkProgram({vertex, fragment}, nullptr);
}

OGL::ProgramBindHelper* ShaderManager::createFeedbackProgram(const std::string& vertexFile,
                                                             const std::vector<std::string>& varyings)
{
    logMessage(info, kSource, "Create program with {}", vertexFile);
    OGL::Shader* vertex = catalogued(vertexFile);
    if (vertex == nullptr)
        return nullptr;
    OGL::Program* program = linkProgram({vertex}, &varyings);
    if (program == nullptr)
        return nullptr;
    OGL::ProgramBindHelper* bindings = context->createProgramBindHelper();
    setupProgramBindings(*bindings, program);
    return bindings;
}

void ShaderManager::clear()
{
    for (auto& [name, shader] : shaders) {
        shader->destroy();
        delete shader;
    }
    // Emptying the map keeps a later clear, such as the destructor's, from deleting the same
    // shaders again.
    shaders.clear();
}
