/*
 * Draws a polyline on the sphere arc by arc with one shared strip of parameters, and manages
 * handles for its vertices. init builds, once per polyline, a buffer of kArcVertices pairs (t, −1)
 * and (t, 1) and a triangle-strip draw over them; the renderers place each arc by setting its end
 * points before calling draw. createAnchors copies the vertices and makes one PolylineAnchor per
 * vertex, registering each with the picking target that init stored, and destroyHandles deletes
 * them again.
 */
#include "globe/EditablePolyline.h"

#include "gl/Buffer.h"
#include "gl/Context.h"
#include "gl/DrawMode.h"
#include "gl/VertexArrayObject.h"
#include "gl/VertexAttribArray.h"
#include "globe/PickingTarget.h"
#include "globe/PolylineAnchor.h"

EditablePolyline::EditablePolyline(const Vorlanex::RenderableId& renderableId, uint64_t pickFlags)
    : Pickable(renderableId, pickFlags)
{
}

EditablePolyline::~EditablePolyline()
{
    destroyHandles();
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

void EditablePolyline::init(OGL::Context* context, PickingTarget* target)
{
    pickingTarget = target;
    state = Normal;
    // A later init only updates the picking target and state; the arc geometry is built once.
    if (vertexArray != nullptr)
        return;
    // (t, edge) per vertex, the two edges of the band alternating along the arc.
    float vertices[kArcVertices * 4];
    for (int i = 0; i < kArcVertices; ++i) {
        // t runs from 0 to 1 inclusive: i = 0 gives 0, i = 10 gives 10/19 ≈ 0.526 and i = 19 gives
        // 1.
        const float t = static_cast<float>(i) / static_cast<float>(kArcVertices - 1);
        vertices[i * 4 + 0] = t;
        vertices[i * 4 + 1] = -1.f;
        vertices[i * 4 + 2] = t;
        vertices[i * 4 + 3] = 1.f;
    }
    parameterBuffer = context->createBuffer(OGL::BufferKind::VertexData);
    parameterBuffer->create();
    // sizeof vertices is 20 × 4 floats × 4 bytes = 320 bytes.
    parameterBuffer->allocate(sizeof vertices, vertices, OGL::BufferUsage::StaticDraw);
    vertexArray = context->createVertexArrayObject();
    vertexArray->create();
    // With a stride of two floats, attribute 0 reads t at offset 0 and attribute 1 the edge at
    // offset 4, so the 80 floats make 40 vertices.
    const int stride = 2 * sizeof(float);
    vertexArray->attach(
        context->createVertexAttribArray(0, 1, parameterBuffer, OGL::ComponentType::Float, stride, 0));
    vertexArray->attach(
        context->createVertexAttribArray(1, 1, parameterBuffer, OGL::ComponentType::Float, stride, sizeof(float)));
    vertexArray->bind();
    for (OGL::BindableObject* object : vertexArray->objects)
        object->bind();
    vertexArray->unbind();
    drawMode = context->createDrawMode();
    drawMode->mode = 0;
    drawMode->primitive = OGL::Primitive::TriangleStrip;
    // 2 × 20 = 40 strip vertices, alternating between the two edges, give 38 triangles.
    drawMode->count = kArcVertices * 2;
}

void EditablePolyline::draw(OGL::Context* context)
{
    if (drawMode == nullptr)
        return;
    // The band's winding follows the arc's direction on screen: both faces
    // are drawn, then the passes' culling is back.
    context->setCapability(OGL::Context::FaceCulling, false);
    drawMode->draw();
    // Face culling is turned back on afterwards, which the passes drawing around this call rely
    // on.
    context->setCapability(OGL::Context::FaceCulling, true);
}

void EditablePolyline::drawForPicking(OGL::Context* /*context*/)
{
}

void EditablePolyline::destroyHandles()
{
    for (PolylineAnchor* handle : handles)
        delete handle;
    handles.clear();
}

void createAnchors(EditablePolyline& polyline, const std::vector<glm::vec3>& vertices)
{
    // Skipping the copy when the two are the same vector lets a caller pass polyline.points
    // itself, as deleteSelected does.
    if (&vertices != &polyline.points)
        polyline.points = vertices;
    for (size_t i = 0; i < polyline.points.size(); ++i) {
        // Each handle keeps the polyline and its vertex index, numbered 0 to n − 1 in the order of
        // points.
        auto* handle = new PolylineAnchor(&polyline, static_cast<int>(i));
        if (polyline.pickingTarget != nullptr)
            polyline.pickingTarget->ids.assign(handle);
        polyline.handles.push_back(handle);
    }
}
