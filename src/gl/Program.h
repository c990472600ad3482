#pragma once

#include "gl/BindableObject.h"
#include "gl/Enums.h"

#include <string>
#include <vector>

namespace OGL {

class Shader;

// A GLSL program. Uniform locations are -1 for names that are not active; the
// setters hand -1 on to GL, which ignores it. The setters act on the program
// currently in use.
class Program : public BindableObject {
public:
    virtual void attachShaders(const std::vector<Shader*>& shaderList) = 0;
    virtual void attachShaderArray(Shader* const* shaderArray, unsigned count) = 0;
    virtual bool link() = 0;
    // Takes effect at the next link.
    virtual void bindAttributeLocation(unsigned index, const char* name) = 0;
    virtual int uniformLocation(const char* name) = 0;
    virtual int attributeLocation(const char* name) = 0;
    // Takes effect at the next link.
    virtual void setFeedbackVaryings(const std::vector<std::string>& names, FeedbackMode mode) = 0;
    virtual int activeUniformCount() = 0;
    virtual std::string activeUniformName(unsigned index) = 0;
    virtual UniformType activeUniformType(unsigned index) = 0;
    virtual void setUniformInt(int location, const int& value) = 0;
    virtual void setUniformUInt(int location, const unsigned& value) = 0;
    virtual void setUniformFloat(int location, const float& value) = 0;
    virtual void setUniformVec2(int location, const float value[2]) = 0;
    virtual void setUniformVec3(int location, const float value[3]) = 0;
    virtual void setUniformVec4(int location, const float value[4]) = 0;
    virtual void setUniformIVec2(int location, const bool value[2]) = 0;
    // Column-major.
    virtual void setUniformMat4(int location, const float value[16]) = 0;

    // Attached so far; not owned (the shader catalogue owns them).
    std::vector<Shader*> shaders;
};

} // namespace OGL
