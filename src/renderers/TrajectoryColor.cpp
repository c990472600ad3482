/*
 * Draws trajectories in one colour as polylines of constant screen width. init builds the
 * screen-space program and finds its thickness and viewport uniforms. bind sets them after
 * ColorRenderer's own setup, and draw lets each entity issue its own draw.
 */
#include "renderers/TrajectoryColor.h"

#include "globe/Pickable.h"

void TrajectoryColor::init(OGL::Context* context)
{
    createProgram(context, "vertex_polyline_screenspace.vs", "fragment_polyline_screenspace.fs");
    _thicknessLocation = _program.location("thickness");
    _viewportLocation = _program.location("viewport");
}

void TrajectoryColor::bind(OGL::Context* context, const glm::mat4* mvp, const RenderingState* state)
{
    ColorRenderer::bind(context, mvp, state);
    _program.set(_thicknessLocation, thickness);
    _program.setViewport(context, _viewportLocation);
}

void TrajectoryColor::draw(OGL::Context* context, Pickable* entity)
{
    if (_program.valid() && entity != nullptr)
        entity->draw(context);
}
