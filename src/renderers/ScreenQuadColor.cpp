/*
 * Draws the edit handles of a polyline as screen-aligned squares. init builds a two-triangle quad
 * and a program without bindings, setting the handle size and a default colour once. bind sets the
 * matrix and looks up the viewport at each pass. draw and drawPicking choose a colour and hand it
 * to drawQuad, which places the quad at the anchor's vertex and replaces the default colour.
 */
#include "renderers/ScreenQuadColor.h"

#include "gl/Context.h"
#include "gl/Mesh.h"
#include "gl/MeshBuilder.h"
#include "gl/MeshDesc.h"
#include "gl/VertexArrayObject.h"
#include "gl/DrawMode.h"
#include "globe/PolylineAnchor.h"

namespace {
constexpr float kHandleSize = 10.f; // pixels
}

ScreenQuadColor::ScreenQuadColor() = default;
ScreenQuadColor::~ScreenQuadColor() = default;

void ScreenQuadColor::init(OGL::Context* context)
{
    // Two triangles covering the square -1..1.
    static const float corners[12] = {-1, 1, 1, -1, 1, 1, 1, -1, -1, 1, -1, -1};
    OGL::MeshDesc desc;
    // Six vertices of two floats each, taken from corners.
    desc.positions = {6, 2, OGL::ComponentType::Float, corners};
    desc.primitive = OGL::Primitive::Triangles;
    _quad.reset(OGL::MeshBuilder::build(desc, context));

    // Straight from the catalogue: the quad's corner attribute needs no bindings.
    _program.create(context, "vertex_screenspace_quad.vs", "fragment_uni_color.fs", false);
    _mvpLocation = _program.location("mvp");
    // The fixed uniforms are set between use and unuse, once for all draws.
    _program.use();
    _program.setNamed("arrowTileSize", kHandleSize);
    _program.setNamed("color", glm::vec4(1.f, 0.f, 0.f, 1.f));
    _program.unuse();
}

void ScreenQuadColor::bind(OGL::Context* context, const glm::mat4* mvp, const RenderingState* /*state*/)
{
    // The squares leave the depth buffer untouched.
    context->setDepthMask(false);
    _program.use();
    _program.set(_mvpLocation, mvp);
    _program.setViewport(context, _program.location("viewport"));
}

void ScreenQuadColor::draw(OGL::Context* /*context*/, Pickable* entity)
{
    if (entity == nullptr)
        return;
    // Edition wins over selection, and selection wins over hover; a plain anchor stays green.
    glm::vec3 colour(0.f, 1.f, 0.f);
    if (entity->state == Pickable::InEdition)
        colour = {1.f, 0.f, 1.f};
    else if (entity->state == Pickable::Selected)
        colour = entity->hovered ? glm::vec3(1.f, 0.5f, 0.f) : glm::vec3(1.f, 1.f, 0.f);
    else if (entity->hovered)
        colour = {0.f, 1.f, 1.f};
    drawQuad(entity, glm::vec4(colour, 1.f));
}

void ScreenQuadColor::drawPicking(OGL::Context* /*context*/, Pickable* entity)
{
    // Alpha is 0 here, against 1 in the colour pass.
    if (entity != nullptr)
        drawQuad(entity, glm::vec4(entity->pickingColor, 0.f));
}

void ScreenQuadColor::drawQuad(Pickable* entity, const glm::vec4& colour)
{
    // Entities that are not anchors, and anchors without a vertex, draw nothing.
    auto* anchor = dynamic_cast<PolylineAnchor*>(entity);
    const glm::vec3* vertex = anchor != nullptr ? anchor->vertex() : nullptr;
    if (vertex == nullptr || !_program.valid() || !_quad)
        return;
    _program.setNamed("position", *vertex);
    _program.setNamed("color", colour);
    _quad->vao->bind();
    _quad->drawMode->draw();
    _quad->vao->unbind();
}
