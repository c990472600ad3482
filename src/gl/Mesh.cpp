/*
 * Gives back the GL names of the vertex array and every buffer before deleting them, then deletes
 * the draw mode.
 */
#include "gl/Mesh.h"

#include "gl/Buffer.h"
#include "gl/DrawMode.h"
#include "gl/VertexArrayObject.h"

namespace OGL {

Mesh::~Mesh()
{
    if (vao != nullptr) {
        vao->destroy();
        delete vao;
    }
    for (Buffer* buffer : buffers) {
        buffer->destroy();
        delete buffer;
    }
    delete drawMode;
}

} // namespace OGL
