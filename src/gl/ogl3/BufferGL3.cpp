/*
 * Wraps a GL buffer object whose byte size is tracked in the shared memory account. allocate
 * creates the name on demand, replaces the store and adds its size, and destroy deletes the name
 * and subtracts the size. Most writes bind the buffer on the target of its kind, act, then bind 0
 * there, so any earlier binding on that target is not kept. map and unmap bind nothing, so the
 * caller binds the buffer first.
 */
#include "gl/ogl3/BufferGL3.h"

#include "gl/MemoryManager.h"
#include "gl/ogl3/EnumTranslation.h"
#include "runtime/Log.h"

#include <limits>

namespace OGL3 {

BufferGL3::~BufferGL3()
{
    destroy();
}

void BufferGL3::create()
{
    if (handle == 0)
        glGenBuffers(1, &handle);
}

void BufferGL3::destroy()
{
    if (handle == 0)
        return;
    glDeleteBuffers(1, &handle);
    handle = 0;
    MemoryManager::instance().release(MemoryManager::Buffers, size);
    size = 0;
}

void BufferGL3::bind()
{
    glBindBuffer(bufferTarget(kind), handle);
}

void BufferGL3::unbind()
{
    glBindBuffer(bufferTarget(kind), 0);
}

void BufferGL3::bindBase(unsigned index)
{
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, index, handle);
}

void BufferGL3::allocate(unsigned bytes, const void* data, OGL::BufferUsage usage)
{
    create();
    // The old size is taken out first, so allocating 100 and then 60 bytes leaves 60 counted, not
    // 160.
    if (size != 0)
        MemoryManager::instance().release(MemoryManager::Buffers, size);
    size = bytes;
    bind();
    glBufferData(bufferTarget(kind), static_cast<GLsizeiptr>(size), data, bufferUsage(usage));
    unbind();
    MemoryManager::instance().add(MemoryManager::Buffers, size);
}

void BufferGL3::allocateFrom(const OGL::BufferData& data)
{
    uint64_t bytes = data.byteSize();
    // A size this large cannot pass through allocate's unsigned count, so the buffer is left as it
    // was.
    if (bytes > std::numeric_limits<unsigned>::max()) {
        Vorlanex::logMessage(Vorlanex::LogLevel::error, "BufferGL3", "Buffer of {} bytes is too large", bytes);
        return;
    }
    allocate(static_cast<unsigned>(bytes), data.data, OGL::BufferUsage::StaticDraw);
}

void BufferGL3::upload(const void* data)
{
    bind();
    // Writes the whole allocated size, so data must hold size bytes.
    glBufferSubData(bufferTarget(kind), 0, static_cast<GLsizeiptr>(size), data);
    unbind();
}

void* BufferGL3::map(OGL::BufferAccess access)
{
    GLenum mode = bufferAccess(access);
    return glMapBuffer(bufferTarget(kind), mode);
}

bool BufferGL3::unmap()
{
    return glUnmapBuffer(bufferTarget(kind)) == GL_TRUE;
}

void BufferGL3::update(unsigned offset, unsigned bytes, const void* data)
{
    // Summed in 64 bits, so offset plus bytes cannot wrap past the 32-bit range and slip under
    // size.
    if (uint64_t{offset} + bytes > size) {
        Vorlanex::logMessage(Vorlanex::LogLevel::warn, "BufferGL3",
                             "Copy canceled, write operation will cause a buffer overflow");
        return;
    }
    bind();
    glBufferSubData(bufferTarget(kind), offset, static_cast<GLsizeiptr>(bytes), data);
    unbind();
}

void BufferGL3::copyTo(OGL::Buffer* destination, unsigned readOffset, unsigned writeOffset, unsigned bytes)
{
    glBindBuffer(GL_COPY_READ_BUFFER, handle);
    glBindBuffer(GL_COPY_WRITE_BUFFER, destination->handle);
    glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, readOffset, writeOffset,
                        static_cast<GLsizeiptr>(bytes));
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
}

} // namespace OGL3
