#include "renderers/GlobeRenderer.h"

#include "globe/Pickable.h"

void GlobeRenderer::init(OGL::Context* context)
{
    _globe.create(_program, context, "fragment_raycasting.fs");
}

void GlobeRenderer::bind(OGL::Context* context, const glm::mat4* /*mvp*/, const RenderingState* /*state*/)
{
    _globe.bind(_program, context);
}

void GlobeRenderer::draw(OGL::Context* context, Pickable* entity)
{
    if (_program.valid() && entity != nullptr)
        entity->draw(context);
}
