/*
 * Draws trajectories with the raw polyline program as lines of constant screen width. Unlike the
 * other trajectory renderers, bind sets mvp itself, turns depth writes off and leaves the program
 * in use for the entity draws that follow. draw skips an invalid program or a null entity.
 */
#include "renderers/TrajectoryRaw.h"

#include "gl/Context.h"
#include "globe/Pickable.h"

void TrajectoryRaw::init(OGL::Context* context)
{
    _program.create(context, "vertex_polyline_screenspace_attribute_raw.vs", "fragment_polyline_screenspace_raw.fs");
    _thicknessLocation = _program.location("thickness");
    _viewportLocation = _program.location("viewport");
    _mvpLocation = _program.location("mvp");
}

void TrajectoryRaw::bind(OGL::Context* context, const glm::mat4* mvp)
{
    context->setDepthMask(false);
    _program.use();
    _program.set(_mvpLocation, mvp);
    _program.set(_thicknessLocation, thickness);
    _program.setViewport(context, _viewportLocation);
}

void TrajectoryRaw::draw(OGL::Context* context, Pickable* entity)
{
    if (_program.valid() && entity != nullptr)
        entity->draw(context);
}
