#pragma once

#include <cstdint>

namespace OGL {

// A GPU fence.
class Sync {
public:
    virtual ~Sync() = default;

    virtual void insertFence() = 0;
    virtual void release() = 0;
    // Whether the fence signalled within timeout nanoseconds; false without a fence.
    virtual bool isSignaled(uint64_t timeout) = 0;

    // The GL sync object, null when none is held.
    void* fence = nullptr;
};

} // namespace OGL
