#pragma once

#include <glm/vec3.hpp>

namespace OGL {
class Context;
class Texture;
}

namespace Vorlanex {
class RenderingCfg;
}

class ColormapTextures;

// The drawing parameters of one scene node, derived from its configuration.
struct RenderingState {
    OGL::Texture* colormapTexture = nullptr; // not owned; null: one uniform colour
    float rangeMin = 0.f;
    float rangeMax = 0.f;
    float opacity = 1.f;
    bool logScale = false;
    float zIndex = 1.f;
    glm::vec3 color{0.f};
    bool bilinear = true;

    // Takes everything from cfg; the colormap texture comes from the cache,
    // made there on first use of a name.
    void deriveFrom(const Vorlanex::RenderingCfg& cfg, ColormapTextures& colormaps, OGL::Context* context);
};
