#pragma once

#include "gl/Enums.h"

#include <GL/glew.h>

// The GL constants of the layer's enumerations, with the fallbacks of values
// outside the listed ones.
namespace OGL3 {

GLenum bufferTarget(OGL::BufferKind kind);
// Above 8 or negative: an error line, then GL_STATIC_READ.
GLenum bufferUsage(OGL::BufferUsage usage);
// Above 2 or negative: an error line, then GL_READ_ONLY.
GLenum bufferAccess(OGL::BufferAccess access);
// Types 2, 3 and 4; any other value is GL_UNSIGNED_BYTE.
GLenum componentType(OGL::ComponentType type);
GLint wrapMode(OGL::WrapMode wrap);
GLint filterMode(OGL::FilterMode filter);
GLenum renderBufferFormat(OGL::RenderBufferFormat format);
GLenum shaderStage(OGL::ShaderStage stage);
GLenum primitive(OGL::Primitive primitive);
// Above 5 or negative: an error line, then GL_SAMPLES_PASSED.
GLenum queryKind(OGL::QueryKind kind);
// Any value but 1 is GL_INTERLEAVED_ATTRIBS.
GLenum feedbackMode(OGL::FeedbackMode mode);
OGL::UniformType uniformType(GLenum type);

} // namespace OGL3
