#pragma once

#include "gl/Sync.h"

namespace OGL3 {

class Sync : public OGL::Sync {
public:
    ~Sync() override;

    // A fence still held is deleted before the new one replaces it.
    void insertFence() override;
    void release() override;
    bool isSignaled(uint64_t timeout) override;
};

} // namespace OGL3
