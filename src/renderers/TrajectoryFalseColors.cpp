/*
 * Draws trajectories in false colours, from a per-vertex attribute, as polylines of constant
 * screen width. init finds the thickness and viewport uniforms, and bind sets them after
 * FalseColorsRenderer's own setup. draw lets each entity draw itself while the program is valid.
 */
#include "renderers/TrajectoryFalseColors.h"

#include "globe/Pickable.h"

void TrajectoryFalseColors::init(OGL::Context* context)
{
    createProgram(context, "vertex_polyline_screenspace_attribute.vs", "fragment_polyline_screenspace_false_colors.fs");
    _thicknessLocation = _program.location("thickness");
    _viewportLocation = _program.location("viewport");
}

void TrajectoryFalseColors::bind(OGL::Context* context, const glm::mat4* mvp, const RenderingState* state)
{
    FalseColorsRenderer::bind(context, mvp, state);
    _program.set(_thicknessLocation, thickness);
    _program.setViewport(context, _viewportLocation);
}

void TrajectoryFalseColors::draw(OGL::Context* context, Pickable* entity)
{
    if (_program.valid() && entity != nullptr)
        entity->draw(context);
}
