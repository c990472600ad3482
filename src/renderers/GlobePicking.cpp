/*
 * Gives the picking pass the globe's ray-casting program with the picking fragment file; draw
 * skips an invalid program or a null entity.
 */
#include "renderers/GlobePicking.h"

#include "globe/Pickable.h"

void GlobePicking::init(OGL::Context* context)
{
    _globe.create(_program, context, "fragment_raycasting_picking.fs");
}

void GlobePicking::bind(OGL::Context* context, const glm::mat4* /*mvp*/)
{
    _globe.bind(_program, context);
}

void GlobePicking::draw(OGL::Context* context, Pickable* entity)
{
    if (_program.valid() && entity != nullptr)
        entity->draw(context);
}
