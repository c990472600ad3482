/*
 * Wraps one GL program object. create makes the GL name only once, attach records each shader and
 * attaches it, and link reports the driver log and, on failure, the names of the recorded shaders.
 * The lookup, introspection and uniform calls forward straight to GL on the stored handle. destroy
 * returns the handle to 0, so create can make a new name later.
 */
#include "gl/ogl3/ProgramGL3.h"

#include "gl/Shader.h"
#include "gl/ogl3/EnumTranslation.h"
#include "runtime/Log.h"

#include <iostream>

namespace OGL3 {

namespace {
// Source tag written with every log message from this file.
const std::string kSource{"OGL3::Program"};
}

// Destroying the wrapper deletes the GL program; destroy does nothing when no name is held.
ProgramGL3::~ProgramGL3()
{
    destroy();
}

void ProgramGL3::create()
{
    // Repeated calls keep the existing name rather than making a second program.
    if (handle == 0)
        handle = glCreateProgram();
}

void ProgramGL3::destroy()
{
    if (handle == 0)
        return;
    glDeleteProgram(handle);
    handle = 0;
}

void ProgramGL3::bind()
{
    glUseProgram(handle);
}

void ProgramGL3::unbind()
{
    glUseProgram(0);
}

void ProgramGL3::attach(OGL::Shader* shader)
{
    // The list is kept only so that a link failure can name the shaders involved; it is never
    // emptied here.
    shaders.push_back(shader);
    glAttachShader(handle, shader->handle);
}

void ProgramGL3::attachShaders(const std::vector<OGL::Shader*>& shaderList)
{
    for (OGL::Shader* shader : shaderList)
        attach(shader);
}

void ProgramGL3::attachShaderArray(OGL::Shader* const* shaderArray, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        attach(shaderArray[i]);
}

bool ProgramGL3::link()
{
    glLinkProgram(handle);
    GLint status = GL_FALSE;
    GLint logLength = 0;
    glGetProgramiv(handle, GL_LINK_STATUS, &status);
    glGetProgramiv(handle, GL_INFO_LOG_LENGTH, &logLength);
    std::string log;
    // The reported length counts the terminating NUL, so a length of 1 means the log is empty.
    if (logLength > 1) {
        log.resize(static_cast<size_t>(logLength));
        glGetProgramInfoLog(handle, logLength, nullptr, log.data());
        // Cuts the text at the first NUL so the logged string holds no trailing zero bytes.
        log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    }
    if (status == GL_TRUE) {
        if (!log.empty())
            Vorlanex::logMessage(Vorlanex::LogLevel::info, kSource, "Link success. Log:\n {}", log);
        return true;
    }
    std::string names;
    for (OGL::Shader* shader : shaders)
        names += shader->name + " ";
    if (!log.empty())
        std::cerr << "OGL3::Program " << "Link fail between " << names << "\nLog: " << log << std::endl;
    // Also logged when the driver gives no text, so that no failure goes unreported.
    Vorlanex::logMessage(Vorlanex::LogLevel::error, kSource, "Link fail between {}", names);
    return false;
}

void ProgramGL3::bindAttributeLocation(unsigned index, const char* name)
{
    glBindAttribLocation(handle, index, name);
}

int ProgramGL3::uniformLocation(const char* name)
{
    return glGetUniformLocation(handle, name);
}

int ProgramGL3::attributeLocation(const char* name)
{
    return glGetAttribLocation(handle, name);
}

void ProgramGL3::setFeedbackVaryings(const std::vector<std::string>& names, OGL::FeedbackMode mode)
{
    // The pointers refer into names, which must outlive the GL call; the varyings only take effect
    // at the next link.
    std::vector<const char*> texts;
    texts.reserve(names.size());
    for (const std::string& name : names)
        texts.push_back(name.c_str());
    glTransformFeedbackVaryings(handle, static_cast<GLsizei>(texts.size()), texts.data(), feedbackMode(mode));
}

int ProgramGL3::activeUniformCount()
{
    GLint count = 0;
    glGetProgramiv(handle, GL_ACTIVE_UNIFORMS, &count);
    return count;
}

std::string ProgramGL3::activeUniformName(unsigned index)
{
    GLint maxLength = 0;
    glGetProgramiv(handle, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    // One extra byte beyond the longest name; the returned length excludes the NUL, so a uniform
    // "color" resizes the string to 5.
    std::string name(static_cast<size_t>(maxLength) + 1, '\0');
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(handle, index, maxLength + 1, &length, &size, &type, name.data());
    name.resize(static_cast<size_t>(length));
    return name;
}

OGL::UniformType ProgramGL3::activeUniformType(unsigned index)
{
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    // A one-byte name buffer, because only the type is wanted from this query.
    char name[1];
    glGetActiveUniform(handle, index, 1, &length, &size, &type, name);
    return uniformType(type);
}

// The glUniform setters act on the program currently in use, so bind must come first.
void ProgramGL3::setUniformInt(int location, const int& value)
{
    glUniform1i(location, value);
}

void ProgramGL3::setUniformUInt(int location, const unsigned& value)
{
    glUniform1ui(location, value);
}

void ProgramGL3::setUniformFloat(int location, const float& value)
{
    glUniform1f(location, value);
}

void ProgramGL3::setUniformVec2(int location, const float value[2])
{
    glUniform2fv(location, 1, value);
}

void ProgramGL3::setUniformVec3(int location, const float value[3])
{
    glUniform3fv(location, 1, value);
}

void ProgramGL3::setUniformVec4(int location, const float value[4])
{
    glUniform4fv(location, 1, value);
}

void ProgramGL3::setUniformIVec2(int location, const bool value[2])
{
    // Each bool becomes 0 or 1, so {true, false} sets (1, 0).
    glUniform2i(location, value[0] ? 1 : 0, value[1] ? 1 : 0);
}

void ProgramGL3::setUniformMat4(int location, const float value[16])
{
    // GL_FALSE means the 16 floats are taken column-major, without transposing.
    glUniformMatrix4fv(location, 1, GL_FALSE, value);
}

} // namespace OGL3
