/*
 * Declares the GL 3 program behind OGL::Program: lifetime, binding, shader attachment, linking,
 * attribute and uniform lookup, uniform introspection, and typed uniform setters that each act on
 * the program in use.
 */
#pragma once

#include "gl/Program.h"

namespace OGL3 {

class ProgramGL3 : public OGL::Program {
public:
    ~ProgramGL3() override;

    void create() override;
    void destroy() override;
    void bind() override;
    void unbind() override;
    // Both attach forms keep the given order and pass each shader through attach.
    void attachShaders(const std::vector<OGL::Shader*>& shaderList) override;
    void attachShaderArray(OGL::Shader* const* shaderArray, unsigned count) override;
    // A failure is written to standard error and logged, naming the shaders.
    bool link() override;
    void bindAttributeLocation(unsigned index, const char* name) override;
    int uniformLocation(const char* name) override;
    int attributeLocation(const char* name) override;
    void setFeedbackVaryings(const std::vector<std::string>& names, OGL::FeedbackMode mode) override;
    int activeUniformCount() override;
    std::string activeUniformName(unsigned index) override;
    OGL::UniformType activeUniformType(unsigned index) override;
    void setUniformInt(int location, const int& value) override;
    void setUniformUInt(int location, const unsigned& value) override;
    void setUniformFloat(int location, const float& value) override;
    void setUniformVec2(int location, const float value[2]) override;
    void setUniformVec3(int location, const float value[3]) override;
    void setUniformVec4(int location, const float value[4]) override;
    // Takes bools and sends them to GL as two ints.
    void setUniformIVec2(int location, const bool value[2]) override;
    void setUniformMat4(int location, const float value[16]) override;

private:
    // Records the shader and attaches its GL name, so the shader must already hold one.
    void attach(OGL::Shader* shader);
};

} // namespace OGL3
