/*
 * Draws one entity in the colour, picking and raw passes, skipping it when the node is hidden or
 * has no entity. A node with its own rendering binds its colour or picking renderer before
 * drawing. A node without one draws with its parent's renderer and does not bind it. The raw pass
 * prefers the node's own raw renderer, falls back to the parent's, and always binds before
 * drawing.
 */
#include "globe/GranuleNode.h"

#include "globe/Pickable.h"
#include "renderers/IPickingRenderer.h"
#include "renderers/IRawRenderer.h"
#include "renderers/IRenderer.h"

void GranuleNode::drawColor(OGL::Context* context, const glm::mat4* mvp)
{
    if (!visible || entity == nullptr)
        return;
    IRenderer* renderer = nullptr;
    if (rendering) {
        // Without a colour renderer of its own this node draws nothing, even when its parent has
        // one.
        renderer = colourRenderer;
        if (renderer != nullptr)
            renderer->bind(context, mvp, rendering->state.get());
    } else if (parent != nullptr) {
        // The group bound its renderer just before its granules.
        renderer = parent->colourRenderer;
    }
    if (renderer != nullptr)
        renderer->draw(context, entity);
}

void GranuleNode::drawPicking(OGL::Context* context, const glm::mat4* mvp)
{
    if (!visible || entity == nullptr)
        return;
    IPickingRenderer* renderer = nullptr;
    if (rendering) {
        renderer = pickingRenderer;
        if (renderer != nullptr)
            renderer->bind(context, mvp);
    } else if (parent != nullptr) {
        renderer = parent->pickingRenderer;
    }
    if (renderer != nullptr)
        renderer->draw(context, entity);
}

void GranuleNode::drawRaw(OGL::Context* context, const glm::mat4* mvp)
{
    if (!visible || entity == nullptr)
        return;
    // Unlike the other passes, this choice does not depend on whether the node has a rendering.
    IRawRenderer* renderer = rawRenderer;
    if (renderer == nullptr && parent != nullptr)
        renderer = parent->rawRenderer;
    if (renderer == nullptr)
        return;
    // Extractions draw one granule alone, so the raw pass binds every time.
    renderer->bind(context, mvp);
    renderer->draw(context, entity);
}
