/*
 * Holds at most one GL fence sync object, deleted on release, on replacement or on destruction.
 */
#include "gl/ogl3/Sync.h"

#include <GL/glew.h>

namespace OGL3 {

Sync::~Sync()
{
    release();
}

void Sync::insertFence()
{
    release();
    fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

void Sync::release()
{
    if (fence == nullptr)
        return;
    glDeleteSync(static_cast<GLsync>(fence));
    fence = nullptr;
}

bool Sync::isSignaled(uint64_t timeout)
{
    if (fence == nullptr)
        return false;
    // The timeout is in nanoseconds; the flush bit sends pending commands so the wait can end. A
    // timeout, a wait failure or a missing fence gives false.
    GLenum status = glClientWaitSync(static_cast<GLsync>(fence), GL_SYNC_FLUSH_COMMANDS_BIT, timeout);
    return status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED;
}

} // namespace OGL3
