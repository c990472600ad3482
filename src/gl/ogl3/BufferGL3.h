#pragma once

#include "gl/Buffer.h"

namespace OGL3 {

class BufferGL3 : public OGL::Buffer {
public:
    explicit BufferGL3(OGL::BufferKind bufferKind) : Buffer(bufferKind) {}
    ~BufferGL3() override;

    void create() override;
    // Also takes the bytes out of the memory account.
    void destroy() override;
    void bind() override;
    void unbind() override;
    void bindBase(unsigned index) override;
    void allocate(unsigned bytes, const void* data, OGL::BufferUsage usage) override;
    void allocateFrom(const OGL::BufferData& data) override;
    void upload(const void* data) override;
    void* map(OGL::BufferAccess access) override;
    bool unmap() override;
    void update(unsigned offset, unsigned bytes, const void* data) override;
    // Binds the two buffers on the copy targets, so that any two kinds can be copied.
    void copyTo(OGL::Buffer* destination, unsigned readOffset, unsigned writeOffset, unsigned bytes) override;
};

} // namespace OGL3
