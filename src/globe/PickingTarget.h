#pragma once

#include "globe/PickingIds.h"

#include <glm/vec2.hpp>

namespace OGL {
class Buffer;
class Context;
class FrameBuffer;
class Sync;
}

// The off-screen target of the picking pass and the asynchronous read-back of
// one pixel of it.
class PickingTarget {
public:
    // An RGBA 8-bit frame buffer of width x height, a 4-byte pixel-pack buffer
    // and a fence.
    PickingTarget(OGL::Context* context, int width, int height);
    ~PickingTarget();
    PickingTarget(const PickingTarget&) = delete;
    PickingTarget& operator=(const PickingTarget&) = delete;

    // Starts reading the pixel at (x, y), y upwards, unless a read is pending.
    void request(int x, int y);
    void resize(int width, int height);

    OGL::FrameBuffer* frameBuffer = nullptr;
    glm::ivec2 size{-1, -1};
    PickingIds ids;
    OGL::Buffer* pixelPack = nullptr;
    OGL::Sync* fence = nullptr;
    bool pending = false;
};
