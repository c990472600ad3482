#pragma once

#include "globe/Node.h"

class EditablePolyline;

// Draws the vertex handles of the shape under edition, on top of everything.
class AnchorPoolNode : public Node {
public:
    // Kind ScreenQuad, uniform colour red, above every layer; the scene graph
    // gives it its renderers (SceneGraph::assignRenderers).
    AnchorPoolNode();

    void drawColor(OGL::Context* context, const glm::mat4* mvp) override;
    void drawPicking(OGL::Context* context, const glm::mat4* mvp) override;

    EditablePolyline* shape = nullptr; // not owned; null when nothing is edited
};
