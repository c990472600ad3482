#pragma once

#include "gl/VertexArrayObject.h"

namespace OGL3 {

class VertexArrayObjectGL3 : public OGL::VertexArrayObject {
public:
    ~VertexArrayObjectGL3() override;

    void create() override;
    // Deletes the attribute arrays and empties both lists.
    void destroy() override;
    void bind() override;
    void unbind() override;
};

} // namespace OGL3
