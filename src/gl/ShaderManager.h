#pragma once

#include <map>
#include <string>
#include <vector>

namespace OGL {
class Context;
class Program;
class ProgramBindHelper;
class Shader;
} // namespace OGL

// The compiled shader catalogue, filled once by the context's initialize, and
// the linking of programs from it. Programs are not cached: each call builds a
// new one that the caller owns.
class ShaderManager {
public:
    explicit ShaderManager(OGL::Context* owner) : context(owner) {}
    ~ShaderManager();
    ShaderManager(const ShaderManager&) = delete;
    ShaderManager& operator=(const ShaderManager&) = delete;

    // Null when a file is not in the catalogue or the program does not link.
    OGL::Program* createProgram(const std::string& vertexFile, const std::string& fragmentFile);
    // A vertex-only program capturing the varyings (interleaved), with its
    // bindings set up; null on failure. The caller owns the helper and its program.
    OGL::ProgramBindHelper* createFeedbackProgram(const std::string& vertexFile,
                                                  const std::vector<std::string>& varyings);
    // Destroys and deletes every catalogued shader.
    void clear();

    // File name -> compiled shader, owned.
    std::map<std::string, OGL::Shader*> shaders;
    // Ends with a separator.
    std::string directory;
    OGL::Context* context;

private:
    OGL::Shader* catalogued(const std::string& file);
    OGL::Program* linkProgram(const std::vector<OGL::Shader*>& stages,
                              const std::vector<std::string>* varyings);
};
