#pragma once

#include "renderers/RendererKind.h"
#include "renderers/RenderingState.h"

#include <glm/mat4x4.hpp>

#include <list>
#include <memory>

namespace OGL {
class Context;
}
class IPickingRenderer;
class IRawRenderer;
class IRenderer;

// A node's own way of drawing: its state, data kind and colour mode.
struct NodeRendering {
    std::unique_ptr<RenderingState> state;
    RendererKind kind = RendererKind::Raster;
    ColorMode mode = ColorMode::UniformColor;
};

// A node of the scene graph. Children are drawn depth-first in list order;
// a hidden node hides everything below it. A node owns its child list and its
// rendering, not its children.
class Node {
public:
    Node() = default;
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    virtual void drawColor(OGL::Context* context, const glm::mat4* mvp);
    virtual void drawPicking(OGL::Context* context, const glm::mat4* mvp);
    virtual void drawRaw(OGL::Context* context, const glm::mat4* mvp);

    // Keeps siblings in ascending z-order; a child without a state of its own
    // goes last.
    void addChild(Node* child);
    // Unlinks child; false when it is not a child of this node.
    bool removeChild(Node* child);
    // The z-order of the node's own state, or 0 when it has none.
    float zIndex() const;

    Node* parent = nullptr;
    std::unique_ptr<std::list<Node*>> children;
    std::unique_ptr<NodeRendering> rendering;
    IRenderer* colourRenderer = nullptr;        // not owned
    IPickingRenderer* pickingRenderer = nullptr; // not owned
    IRawRenderer* rawRenderer = nullptr;        // not owned
    bool visible = true;
};
