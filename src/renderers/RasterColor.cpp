/*
 * Draws a raster in the colour renderer's program, forwarding to the entity only while that
 * program is valid.
 */
#include "renderers/RasterColor.h"

#include "globe/Pickable.h"

void RasterColor::init(OGL::Context* context)
{
    createProgram(context, "vertex_pos_mvp_tex.vs", "fragment_tex_mask_uni_color.fs");
}

void RasterColor::draw(OGL::Context* context, Pickable* entity)
{
    if (_program.valid() && entity != nullptr)
        entity->draw(context);
}
