/*
 * Node drawing walks the scene graph depth-first: each group node binds its renderer for its own
 * state once, then asks every child to draw in list order. addChild keeps siblings sorted by the
 * zIndex of their rendering state, which decides which group draws first. Each of the three passes
 * (colour, picking, raw) follows the same pattern with its own renderer field.
 */
#include "globe/Node.h"

#include "renderers/IPickingRenderer.h"
#include "renderers/IRawRenderer.h"
#include "renderers/IRenderer.h"

#include <algorithm>

Node::~Node() = default;

void Node::drawColor(OGL::Context* context, const glm::mat4* mvp)
{
    // A node with no child list draws nothing and binds nothing, and a hidden node skips its whole
    // subtree.
    if (!children || !visible)
        return;
    // Bound once here, the renderer serves every granule of the group.
    if (colourRenderer != nullptr && rendering)
        colourRenderer->bind(context, mvp, rendering->state.get());
    for (Node* child : *children)
        child->drawColor(context, mvp);
}

void Node::drawPicking(OGL::Context* context, const glm::mat4* mvp)
{
    if (!children || !visible)
        return;
    if (pickingRenderer != nullptr && rendering)
        pickingRenderer->bind(context, mvp);
    for (Node* child : *children)
        child->drawPicking(context, mvp);
}

void Node::drawRaw(OGL::Context* context, const glm::mat4* mvp)
{
    if (!children || !visible)
        return;
    if (rawRenderer != nullptr && rendering)
        rawRenderer->bind(context, mvp);
    for (Node* child : *children)
        child->drawRaw(context, mvp);
}

// Sets parent but does not unlink the child from any earlier parent, and never takes ownership of
// it.
void Node::addChild(Node* child)
{
    if (!children)
        children = std::make_unique<std::list<Node*>>();
    child->parent = this;
    // A child without a state is appended at the end, whatever its siblings hold.
    if (!child->rendering || !child->rendering->state) {
        children->push_back(child);
        return;
    }
    float z = child->rendering->state->zIndex;
    // The child goes before the first sibling with a strictly greater zIndex, so equal z values
    // keep their insertion order: into [2, 5] a child with z 2 goes between them. Stateless
    // siblings never count as above, so into [2, none] a child with z 3 lands after the stateless
    // one.
    auto above = std::find_if(children->begin(), children->end(), [z](const Node* sibling) {
        return sibling->rendering && sibling->rendering->state && sibling->rendering->state->zIndex > z;
    });
    children->insert(above, child);
}

bool Node::removeChild(Node* child)
{
    if (!children)
        return false;
    // Only unlinks the child. The caller still owns it and must delete it.
    auto found = std::find(children->begin(), children->end(), child);
    if (found == children->end())
        return false;
    children->erase(found);
    child->parent = nullptr;
    return true;
}

float Node::zIndex() const
{
    return rendering && rendering->state ? rendering->state->zIndex : 0.f;
}
