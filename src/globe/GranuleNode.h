#pragma once

#include "globe/Node.h"

class Pickable;

// Draws one entity, with its own rendering or with its group's.
class GranuleNode : public Node {
public:
    explicit GranuleNode(Pickable* drawn) : entity(drawn) {}

    void drawColor(OGL::Context* context, const glm::mat4* mvp) override;
    void drawPicking(OGL::Context* context, const glm::mat4* mvp) override;
    void drawRaw(OGL::Context* context, const glm::mat4* mvp) override;

    Pickable* entity = nullptr; // not owned
};
