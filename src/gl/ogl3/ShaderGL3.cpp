/*
 * Creates and compiles GL shaders of one stage, from a file or from text. loadFile reads the whole
 * file, logs why it failed, and otherwise hands the text to compile; setSource refuses empty text.
 * compile writes the driver log, if any, to the log and returns the GL compile status.
 */
#include "gl/ogl3/ShaderGL3.h"

#include "gl/ogl3/EnumTranslation.h"
#include "runtime/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace OGL3 {

namespace {

const std::string kSource{"OGL3::Shader"};

// Reads the whole file; false with errno set when it cannot be opened or read
// (a directory opens but does not read).
bool readFile(const std::string& path, std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char chunk[16384];
    size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, count);
    bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may change errno.
    int readError = errno;
    std::fclose(file);
    if (failed) {
        errno = readError;
        return false;
    }
    return true;
}

} // namespace

ShaderGL3::~ShaderGL3()
{
    destroy();
}

void ShaderGL3::create()
{
    if (handle == 0)
        handle = glCreateShader(shaderStage(stage));
}

void ShaderGL3::destroy()
{
    if (handle == 0)
        return;
    glDeleteShader(handle);
    handle = 0;
}

bool ShaderGL3::loadFile(OGL::Context* /*context*/, const std::string& filePath)
{
    path = filePath;
    Vorlanex::logMessage(Vorlanex::LogLevel::info, kSource, "Read {}", path);
    std::string text;
    // Cleared so the message below reports the error from this read alone.
    errno = 0;
    bool read = readFile(path, text);
    if (!read)
        Vorlanex::logMessage(Vorlanex::LogLevel::error, "File", "Error opening file {} : {}", path,
                             std::string(std::strerror(errno)));
    create();
    if (!read)
        return false;
    return compile(text);
}

bool ShaderGL3::setSource(OGL::Context* /*context*/, const std::string& text)
{
    // Empty text is refused before create, so no GL shader is made in that case.
    if (text.empty()) {
        Vorlanex::logMessage(Vorlanex::LogLevel::error, kSource, "Text source is empty.");
        return false;
    }
    create();
    return compile(text);
}

bool ShaderGL3::compile(const std::string& text)
{
    const char* source = text.c_str();
    glShaderSource(handle, 1, &source, nullptr);
    glCompileShader(handle);
    GLint status = GL_FALSE;
    GLint logLength = 0;
    glGetShaderiv(handle, GL_COMPILE_STATUS, &status);
    glGetShaderiv(handle, GL_INFO_LOG_LENGTH, &logLength);
    // The length includes the NUL, so 2 is the smallest length that carries one character of text.
    if (logLength >= 2) {
        std::string log(static_cast<size_t>(logLength), '\0');
        glGetShaderInfoLog(handle, logLength, nullptr, log.data());
        log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
        if (status == GL_TRUE) {
            Vorlanex::logMessage(Vorlanex::LogLevel::error, kSource, "Shader compilation is a success . Log:\n {}", log);
        } else {
            Vorlanex::logMessage(Vorlanex::LogLevel::error, kSource, "Shader compilation has failed . Log:\n {}", log);
            std::cout << log << std::endl;
        }
    }
    // The result comes from the compile status alone; the log only reports.
    return status == GL_TRUE;
}

} // namespace OGL3
