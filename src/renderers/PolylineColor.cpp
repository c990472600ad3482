/*
 * Draws an EditablePolyline arc by arc: bind sets thickness and viewport and keeps the state; draw
 * sets the colour once, then for each pair of consecutive vertices sets p0 and p1 and draws the
 * polyline's mesh, with one more arc back to the first vertex when the polyline is closed.
 */
#include "renderers/PolylineColor.h"

#include "gl/VertexArrayObject.h"
#include "globe/EditablePolyline.h"
#include "renderers/RenderingState.h"

namespace {

glm::vec3 colourOf(const EditablePolyline& polyline, const glm::vec3& configured)
{
    switch (polyline.state) {
    case Pickable::Normal:
        return polyline.hovered ? glm::vec3(0.f, 1.f, 1.f) : configured;
    case Pickable::Selected:
        return polyline.hovered ? glm::vec3(1.f, 0.5f, 0.f) : glm::vec3(1.f, 1.f, 0.f);
    case Pickable::InEdition:
        return {1.f, 0.f, 1.f};
    default:
        // Any state other than the three above draws grey.
        return {0.5f, 0.5f, 0.5f};
    }
}

} // namespace

void PolylineColor::init(OGL::Context* context)
{
    createProgram(context, "vertex_line_tesselate.vs", "fragment_uni_color.fs");
    _p0Location = _program.location("p0");
    _p1Location = _program.location("p1");
    _thicknessLocation = _program.location("thickness");
    _viewportLocation = _program.location("viewport");
}

void PolylineColor::bind(OGL::Context* context, const glm::mat4* mvp, const RenderingState* state)
{
    ColorRenderer::bind(context, mvp, state);
    _state = state;
    _program.set(_thicknessLocation, thickness);
    _program.setViewport(context, _viewportLocation);
}

void PolylineColor::draw(OGL::Context* context, Pickable* entity)
{
    auto* polyline = dynamic_cast<EditablePolyline*>(entity);
    if (!_program.valid() || polyline == nullptr || polyline->vertexArray == nullptr)
        return;
    // Without a bound state a default RenderingState supplies colour and opacity.
    const RenderingState& state = _state != nullptr ? *_state : RenderingState{};
    _program.set(_colorLocation, glm::vec4(colourOf(*polyline, state.color), state.opacity));
    const std::vector<glm::vec3>& points = polyline->points;
    // Fewer than two points gives no arc, though the colour uniform has already been set.
    if (points.size() < 2)
        return;
    // The vertex array is bound once around all arcs rather than once per arc.
    polyline->vertexArray->bind();
    auto arc = [&](const glm::vec3& from, const glm::vec3& to) {
        _program.set(_p0Location, from);
        _program.set(_p1Location, to);
        polyline->draw(context);
    };
    for (size_t i = 0; i + 1 < points.size(); ++i)
        arc(points[i], points[i + 1]);
    if (polyline->closed)
        arc(points.back(), points.front());
    polyline->vertexArray->unbind();
}
