#include "renderers/GlobeRenderer.h"

#include "gl/Context.h"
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
    if (!_program.valid() || entity == nullptr)
        return;
    // The earth is ray-cast inside its proxy cube: drawn as lines or points,
    // the cube would show its edges instead. The data keep their mode.
    const int mode = context->polygonMode;
    if (mode != 0)
        context->setPolygonMode(2, 0);
    entity->draw(context);
    if (mode != 0)
        context->setPolygonMode(2, mode);
}
