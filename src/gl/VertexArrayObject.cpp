/*
 * Records each object attached to a vertex array, and also lists attribute layouts in
 * attribArrays.
 */
#include "gl/VertexArrayObject.h"

#include "gl/VertexAttribArray.h"

namespace OGL {

void VertexArrayObject::attach(BindableObject* object)
{
    objects.push_back(object);
    if (auto* attribute = dynamic_cast<VertexAttribArray*>(object))
        attribArrays.push_back(attribute);
}

} // namespace OGL
