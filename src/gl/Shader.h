#pragma once

#include "gl/Enums.h"
#include "gl/Object.h"

#include <string>

namespace OGL {

class Context;

// One GLSL stage, compiled from a file of the shader catalogue or from text.
class Shader : public Object {
public:
    Shader(ShaderStage shaderStage, const std::string& shaderName) : stage(shaderStage), name(shaderName) {}

    // Reads and compiles the file; false when it cannot be read or does not compile.
    virtual bool loadFile(Context* context, const std::string& filePath) = 0;
    virtual bool setSource(Context* context, const std::string& text) = 0;
    virtual bool compile(const std::string& text) = 0;

    const ShaderStage stage;
    // The file name the shader was created with.
    const std::string name;
    // The last file loaded.
    std::string path;
};

} // namespace OGL
