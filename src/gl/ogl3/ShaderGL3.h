#pragma once

#include "gl/Shader.h"

namespace OGL3 {

class ShaderGL3 : public OGL::Shader {
public:
    ShaderGL3(OGL::ShaderStage shaderStage, const std::string& shaderName) : Shader(shaderStage, shaderName) {}
    ~ShaderGL3() override;

    void create() override;
    void destroy() override;
    // The GL shader is created even when the file cannot be read.
    bool loadFile(OGL::Context* context, const std::string& filePath) override;
    bool setSource(OGL::Context* context, const std::string& text) override;
    bool compile(const std::string& text) override;
};

} // namespace OGL3
