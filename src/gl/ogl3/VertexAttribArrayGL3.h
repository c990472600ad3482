#pragma once

#include "gl/VertexAttribArray.h"

namespace OGL3 {

class VertexAttribArrayGL3 : public OGL::VertexAttribArray {
public:
    using VertexAttribArray::VertexAttribArray;

    // An attribute has no GL name.
    void create() override {}
    void destroy() override {}
    // Binds the buffer, enables the index and describes the layout.
    void bind() override;
    // Unbinds the buffer; the index stays enabled.
    void unbind() override;
};

} // namespace OGL3
