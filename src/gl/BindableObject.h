#pragma once

#include "gl/Object.h"

namespace OGL {

// A GL object that is made current for its GL target.
class BindableObject : public Object {
public:
    virtual void bind() = 0;
    // Makes no object current for the target.
    virtual void unbind() = 0;
};

} // namespace OGL
