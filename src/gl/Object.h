#pragma once

#include <cstdint>

namespace OGL {

// Root of the objects that own a GL name. The name must be given back with
// destroy before the object goes; the base destructor only reports a name that
// is still held.
class Object {
public:
    Object() = default;
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Obtains the GL name when none is held.
    virtual void create() = 0;
    // Gives the GL name back and sets handle to 0; nothing when none is held.
    virtual void destroy() = 0;

    // The GL name; 0 when no GL object is held.
    uint32_t handle = 0;
};

} // namespace OGL
