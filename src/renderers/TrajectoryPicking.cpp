/*
 * Draws trajectories into the picking pass at the current line width. bind sets thickness and
 * viewport after PickingImpl's setup. draw then sets each entity's picking colour, fully opaque,
 * just before that entity draws, so every line carries its own entity's colour.
 */
#include "renderers/TrajectoryPicking.h"

#include "globe/Pickable.h"

void TrajectoryPicking::init(OGL::Context* context)
{
    createProgram(context, "vertex_polyline_screenspace.vs", "fragment_polyline_screenspace.fs");
    _thicknessLocation = _program.location("thickness");
    _viewportLocation = _program.location("viewport");
}

void TrajectoryPicking::bind(OGL::Context* context, const glm::mat4* mvp)
{
    PickingImpl::bind(context, mvp);
    _program.set(_thicknessLocation, thickness);
    _program.setViewport(context, _viewportLocation);
}

void TrajectoryPicking::draw(OGL::Context* context, Pickable* entity)
{
    if (!_program.valid() || entity == nullptr)
        return;
    _program.set(_colorLocation, glm::vec4(entity->pickingColor, 1.f));
    entity->draw(context);
}
