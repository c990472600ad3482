#pragma once

#include "gl/BindableObject.h"

#include <vector>

namespace OGL {

class VertexAttribArray;

// A GL vertex array with the buffers and attribute layouts recorded in it.
class VertexArrayObject : public BindableObject {
public:
    // Appends the object; an attribute array also goes to attribArrays, whose
    // entries the vertex array owns.
    void attach(BindableObject* object);

    // In attach order; buffers are not owned.
    std::vector<BindableObject*> objects;
    std::vector<VertexAttribArray*> attribArrays;
};

} // namespace OGL
