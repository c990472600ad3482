/*
 * Draws user polygons in one uniform colour, chosen per entity from the last bound state and the
 * polygon's own state and hover.
 */
#include "renderers/PolygonColor.h"

#include "globe/Pickable.h"
#include "renderers/RenderingState.h"

void PolygonColor::init(OGL::Context* context)
{
    createProgram(context, "vertex_pos_mvp.vs", "fragment_uni_color.fs");
}

void PolygonColor::bind(OGL::Context* context, const glm::mat4* mvp, const RenderingState* state)
{
    ColorRenderer::bind(context, mvp, state);
    _state = state;
}

void PolygonColor::draw(OGL::Context* context, Pickable* entity)
{
    if (!_program.valid() || entity == nullptr)
        return;
    glm::vec3 normal = _state != nullptr ? _state->color : glm::vec3(0.f);
    float opacity = _state != nullptr ? _state->opacity : 1.f;
    glm::vec3 colour;
    // Edition wins over selection, and selection over hover; with no bound state a plain polygon
    // is black at opacity 1.
    if (entity->state == Pickable::InEdition)
        colour = {1.f, 0.f, 1.f};
    else if (entity->state == Pickable::Selected)
        colour = entity->hovered ? glm::vec3(1.f, 0.5f, 0.f) : glm::vec3(1.f, 1.f, 0.f);
    else
        colour = entity->hovered ? glm::vec3(0.f, 1.f, 1.f) : normal;
    // The colour uniform is set before each entity's draw, since each polygon's colour may differ.
    _program.set(_colorLocation, glm::vec4(colour, opacity));
    entity->draw(context);
}
