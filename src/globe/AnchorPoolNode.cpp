/*
 * Draws the vertex handles of the shape being edited, as screen quads. The colour pass draws each
 * handle with the node's colour renderer; the picking pass draws them through the same renderer in
 * their id colours.
 */
#include "globe/AnchorPoolNode.h"

#include "globe/EditablePolyline.h"
#include "globe/PolylineAnchor.h"
#include "renderers/ScreenQuadColor.h"

AnchorPoolNode::AnchorPoolNode()
{
    rendering = std::make_unique<NodeRendering>();
    rendering->state = std::make_unique<RenderingState>();
    // The large z index keeps the handles above the other layers.
    rendering->state->zIndex = 10000.f;
    rendering->state->opacity = 1.f;
    rendering->state->color = {1.f, 0.f, 0.f};
    rendering->kind = RendererKind::ScreenQuad;
    rendering->mode = ColorMode::UniformColor;
}

void AnchorPoolNode::drawColor(OGL::Context* context, const glm::mat4* mvp)
{
    if (shape == nullptr || !visible || colourRenderer == nullptr)
        return;
    // Binding happens before the empty check, so the renderer is bound even when the shape has no
    // points.
    colourRenderer->bind(context, mvp, nullptr);
    if (shape->points.empty())
        return;
    for (PolylineAnchor* handle : shape->handles)
        colourRenderer->draw(context, handle);
}

void AnchorPoolNode::drawPicking(OGL::Context* context, const glm::mat4* mvp)
{
    // The handles are picked through the colour pass's renderer, in their id colours.
    auto* quads = dynamic_cast<ScreenQuadColor*>(colourRenderer);
    if (shape == nullptr || !visible || quads == nullptr)
        return;
    quads->bind(context, mvp, nullptr);
    if (shape->points.empty())
        return;
    for (PolylineAnchor* handle : shape->handles)
        quads->drawPicking(context, handle);
}
