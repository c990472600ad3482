#include "globe/AnchorPoolNode.h"

AnchorPoolNode::AnchorPoolNode()
{
    rendering = std::make_unique<NodeRendering>();
    rendering->state = std::make_unique<RenderingState>();
    rendering->state->zIndex = 10000.f;
    rendering->state->opacity = 1.f;
    rendering->state->color = {1.f, 0.f, 0.f};
    rendering->kind = RendererKind::ScreenQuad;
    rendering->mode = ColorMode::UniformColor;
}

void AnchorPoolNode::drawColor(OGL::Context* /*context*/, const glm::mat4* /*mvp*/)
{
    if (shape == nullptr || !visible)
        return;
    // The handle loop of the edited shape joins here with shape edition.
}

void AnchorPoolNode::drawPicking(OGL::Context* /*context*/, const glm::mat4* /*mvp*/)
{
    if (shape == nullptr || !visible)
        return;
    // The handle loop of the edited shape joins here with shape edition.
}
