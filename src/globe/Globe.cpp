/*
 * Draws the textured globe mesh for display and the same mesh, untextured, for colour picking; the
 * globe owns both the mesh and the texture.
 */
#include "globe/Globe.h"

#include "gl/Context.h"
#include "gl/DrawMode.h"
#include "gl/Mesh.h"
#include "gl/Texture.h"
#include "gl/VertexArrayObject.h"

Globe::Globe(const Vorlanex::RenderableId& globeId, uint64_t globeFlags, OGL::Texture* image, OGL::Mesh* proxy)
    : Pickable(globeId, globeFlags), mesh(proxy), texture(image)
{
}

Globe::~Globe()
{
    // The mesh is released before the texture is destroyed and deleted.
    mesh.reset();
    if (texture != nullptr) {
        texture->destroy();
        delete texture;
    }
}

void Globe::draw(OGL::Context* context)
{
    context->bindTexture(0, texture);
    mesh->vao->bind();
    mesh->drawMode->draw();
    mesh->vao->unbind();
    context->unbindTexture(0);
}

// Picking needs only the geometry, so no texture is bound and the context is unused.
void Globe::drawForPicking(OGL::Context* /*context*/)
{
    mesh->vao->bind();
    mesh->drawMode->draw();
    mesh->vao->unbind();
}
