#pragma once

#include <cstdint>

// The process-wide account of the GPU bytes held by buffers and textures,
// kept by the GL objects on the main thread.
class MemoryManager {
public:
    enum Kind : int { Buffers = 0, Textures = 1 };

    // Created on first use, never destroyed.
    static MemoryManager& instance();

    void add(Kind kind, uint64_t bytes);
    // Releasing more than is accounted is refused with an error line.
    void release(Kind kind, uint64_t bytes);

    uint64_t bufferBytes = 0;
    uint64_t textureBytes = 0;

private:
    MemoryManager() = default;
    uint64_t& count(Kind kind) { return kind == Buffers ? bufferBytes : textureBytes; }
};
