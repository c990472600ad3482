/*
 * Draws each EditablePolyline segment in its picking colour, one mesh draw per pair of consecutive
 * points with p0 and p1 set; bind widens the band by kMargin.
 */
#include "renderers/PolylinePicking.h"

#include "gl/VertexArrayObject.h"
#include "globe/EditablePolyline.h"

void PolylinePicking::init(OGL::Context* context)
{
    createProgram(context, "vertex_line_tesselate.vs", "fragment_uni_color.fs");
    _p0Location = _program.location("p0");
    _p1Location = _program.location("p1");
    _thicknessLocation = _program.location("thickness");
    _viewportLocation = _program.location("viewport");
}

void PolylinePicking::bind(OGL::Context* context, const glm::mat4* mvp)
{
    PickingImpl::bind(context, mvp);
    // With the default thickness of 1 the picked band is 1 + 4 = 5 pixels wide.
    _program.set(_thicknessLocation, thickness + kMargin);
    _program.setViewport(context, _viewportLocation);
}

void PolylinePicking::draw(OGL::Context* context, Pickable* entity)
{
    auto* polyline = dynamic_cast<EditablePolyline*>(entity);
    if (!_program.valid() || polyline == nullptr || polyline->vertexArray == nullptr ||
        polyline->points.size() < 2)
        return;
    polyline->vertexArray->bind();
    _program.set(_colorLocation, glm::vec4(polyline->pickingColor, 1.f));
    // The loop ends at the last point, so no arc joins it back to the first.
    for (size_t i = 0; i + 1 < polyline->points.size(); ++i) {
        _program.set(_p0Location, polyline->points[i]);
        _program.set(_p1Location, polyline->points[i + 1]);
        polyline->draw(context);
    }
    polyline->vertexArray->unbind();
}
