/*
 * Gives the raw pass the globe's ray-casting program with the raw fragment file; draw skips an
 * invalid program or a null entity.
 */
#include "renderers/GlobeRaw.h"

#include "globe/Pickable.h"

void GlobeRaw::init(OGL::Context* context)
{
    _globe.create(_program, context, "fragment_raycasting_raw.fs");
}

void GlobeRaw::bind(OGL::Context* context, const glm::mat4* /*mvp*/)
{
    _globe.bind(_program, context);
}

void GlobeRaw::draw(OGL::Context* context, Pickable* entity)
{
    if (_program.valid() && entity != nullptr)
        entity->draw(context);
}
