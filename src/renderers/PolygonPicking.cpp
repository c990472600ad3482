/*
 * Draws each user polygon opaque in its picking colour with its picking geometry, so a read pixel
 * names the polygon.
 */
#include "renderers/PolygonPicking.h"

#include "globe/Pickable.h"

void PolygonPicking::init(OGL::Context* context)
{
    createProgram(context, "vertex_pos_mvp.vs", "fragment_uni_color.fs");
}

void PolygonPicking::draw(OGL::Context* context, Pickable* entity)
{
    if (!_program.valid() || entity == nullptr)
        return;
    _program.set(_colorLocation, glm::vec4(entity->pickingColor, 1.f));
    entity->drawForPicking(context);
}
