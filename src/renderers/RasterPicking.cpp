/*
 * Draws an entity into the picking pass: its picking colour goes to the uniform at _colorLocation,
 * then the entity draws its picking geometry.
 */
#include "renderers/RasterPicking.h"

#include "globe/Pickable.h"

void RasterPicking::init(OGL::Context* context)
{
    createProgram(context, "vertex_pos_mvp_tex.vs", "fragment_mask_picking_color.fs");
}

void RasterPicking::draw(OGL::Context* context, Pickable* entity)
{
    if (!_program.valid() || entity == nullptr)
        return;
    _program.set(_colorLocation, entity->pickingColor);
    entity->drawForPicking(context);
}
