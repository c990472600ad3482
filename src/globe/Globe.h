#pragma once

#include "globe/Pickable.h"

#include <memory>

namespace OGL {
class Mesh;
class Texture;
}

// The earth: its image drawn by ray casting inside a proxy cube.
class Globe : public Pickable {
public:
    // Takes ownership of both.
    Globe(const Vorlanex::RenderableId& id, uint64_t flags, OGL::Texture* texture, OGL::Mesh* mesh);
    ~Globe() override;

    void draw(OGL::Context* context) override;
    void drawForPicking(OGL::Context* context) override;

    std::unique_ptr<OGL::Mesh> mesh;
    OGL::Texture* texture = nullptr;
};
