/*
 * Draws the shape being edited: init builds a program that bends a strip of kArcVertices
 * parameters from 0 to 1 into a great-circle arc between the uniforms p0 and p1, and draw issues
 * one such strip per segment and one for the rubber band. addPoint and followCursor keep points,
 * segmentColors and cursorPoint in step. draw does nothing until init has succeeded, and the
 * destructor needs the GL context current.
 */
#include "globe/ShapeDrawing.h"

#include "gl/Buffer.h"
#include "gl/Context.h"
#include "gl/DrawMode.h"
#include "gl/Transforms.h"
#include "gl/VertexArrayObject.h"
#include "gl/VertexAttribArray.h"
#include "globe/SphericalGeometry.h"

namespace {

const glm::vec4 kGreen{0.f, 1.f, 0.f, 1.f};
const glm::vec4 kRed{1.f, 0.f, 0.f, 1.f};

} // namespace

ShapeDrawing::~ShapeDrawing()
{
    if (vertexArray != nullptr) {
        vertexArray->destroy();
        delete vertexArray;
    }
    if (parameterBuffer != nullptr) {
        parameterBuffer->destroy();
        delete parameterBuffer;
    }
    delete drawMode;
}

bool ShapeDrawing::init(OGL::Context* context)
{
    if (!program.create(context, "vertex_line_tesselate.vs", "fragment_uni_color.fs", false))
        return false;
    _mvpLocation = program.location("mvp");
    _colorLocation = program.location("color");
    _p0Location = program.location("p0");
    _p1Location = program.location("p1");
    program.use();
    // Only a default; drawArc sets the colour again for every arc.
    program.set(_colorLocation, kRed);
    program.unuse();

    // With 20 vertices entry i is i / 19, giving 0, 1/19, ..., 1, so each strip runs exactly from
    // p0 to p1.
    float parameters[kArcVertices];
    for (int i = 0; i < kArcVertices; ++i)
        parameters[i] = static_cast<float>(i) / static_cast<float>(kArcVertices - 1);
    parameterBuffer = context->createBuffer(OGL::BufferKind::VertexData);
    parameterBuffer->create();
    parameterBuffer->allocate(sizeof parameters, parameters, OGL::BufferUsage::StaticDraw);
    vertexArray = context->createVertexArrayObject();
    vertexArray->create();
    vertexArray->attach(context->createVertexAttribArray(0, 1, parameterBuffer, OGL::ComponentType::Float, 0, 0));
    // Binding the attribute objects while the vertex array is bound records their setup in it.
    vertexArray->bind();
    for (OGL::BindableObject* object : vertexArray->objects)
        object->bind();
    vertexArray->unbind();
    drawMode = context->createDrawMode();
    drawMode->mode = 0;
    drawMode->primitive = OGL::Primitive::LineStrip;
    drawMode->count = kArcVertices;
    return true;
}

void ShapeDrawing::addPoint(const glm::vec3& point)
{
    points.push_back(point);
    // segmentColors keeps at least one entry per point, so segment i from point i to point i + 1
    // always has a colour; entries left from an earlier shape are reused, not added again.
    if (segmentColors.size() < points.size())
        segmentColors.push_back(kGreen);
    // The rubber band starts from the new vertex until the cursor moves.
    cursorPoint = point;
}

void ShapeDrawing::followCursor(const glm::vec3& point)
{
    cursorPoint = point;
    const size_t n = points.size();
    if (n < 2)
        return;
    // Every segment goes back to green first, so a segment the band no longer crosses loses its
    // red.
    for (size_t i = 0; i + 1 < n; ++i)
        segmentColors[i] = kGreen;
    // The last segment shares its end with the rubber band and is never tested.
    for (size_t i = 0; i + 2 < n; ++i) {
        // Each earlier segment is tested against the band from the last vertex to the cursor; with
        // 4 points segments 0 and 1 are tested and segment 2 is not.
        if (segmentsIntersect(point, points[n - 1], points[i], points[i + 1]))
            segmentColors[i] = kRed;
    }
}

void ShapeDrawing::clear()
{
    points.clear();
}

Vorlanex::RenderableId ShapeDrawing::takeShapeId(bool polygon)
{
    // The id is taken before the counter moves, so the current template is handed out.
    const Vorlanex::RenderableId id = polygon ? polygonTemplate : polylineTemplate;
    ++shapeCounter;
    // Both templates share the counter: with shapeCounter 1 the first call leaves both at granule
    // id 2, whichever kind was taken.
    polylineTemplate.granuleId = static_cast<uint64_t>(shapeCounter);
    polygonTemplate.granuleId = static_cast<uint64_t>(shapeCounter);
    return id;
}

void ShapeDrawing::drawArc(const glm::vec3& from, const glm::vec3& to, const glm::vec4& colour)
{
    program.set(_colorLocation, colour);
    program.set(_p0Location, from);
    program.set(_p1Location, to);
    drawMode->draw();
}

void ShapeDrawing::draw(OGL::Context* context)
{
    // No vertices, or a failed init, leaves nothing to draw.
    if (points.empty() || !program.valid() || vertexArray == nullptr)
        return;
    program.use();
    program.set(_mvpLocation, context->transforms->modelViewProjection);
    vertexArray->bind();
    for (size_t i = 0; i + 1 < points.size(); ++i)
        drawArc(points[i], points[i + 1], segmentColors[i]);
    // The rubber band is always green and has no colour entry of its own.
    drawArc(points.back(), cursorPoint, kGreen);
    vertexArray->unbind();
    program.unuse();
}
