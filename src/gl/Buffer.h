#pragma once

#include "gl/BindableObject.h"
#include "gl/BufferData.h"
#include "gl/Enums.h"

#include <cstdint>

namespace OGL {

// A GL buffer of one kind (vertex data, indices, copy source or destination,
// pixel pack or unpack). Its bytes are counted in the MemoryManager.
class Buffer : public BindableObject {
public:
    explicit Buffer(BufferKind bufferKind) : kind(bufferKind) {}

    // Binds the buffer to transform-feedback binding index, whatever its kind.
    virtual void bindBase(unsigned index) = 0;
    // (Re)allocates size bytes, copied from data when it is not null.
    virtual void allocate(unsigned size, const void* data, BufferUsage usage) = 0;
    // allocate with the record's bytes, static-draw.
    virtual void allocateFrom(const BufferData& data) = 0;
    // Replaces the whole content (size bytes).
    virtual void upload(const void* data) = 0;
    // The buffer must be bound by the caller for map and unmap.
    virtual void* map(BufferAccess access) = 0;
    virtual bool unmap() = 0;
    // Writes size bytes at offset; a write past the end is refused with a warning.
    virtual void update(unsigned offset, unsigned size, const void* data) = 0;
    virtual void copyTo(Buffer* destination, unsigned readOffset, unsigned writeOffset, unsigned size) = 0;

    const BufferKind kind;
    // Bytes currently allocated.
    uint32_t size = 0;
};

} // namespace OGL
