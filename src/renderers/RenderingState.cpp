#include "renderers/RenderingState.h"

#include "data/RenderingCfg.h"
#include "renderers/ColormapTextures.h"

void RenderingState::deriveFrom(const Vorlanex::RenderingCfg& cfg, ColormapTextures& colormaps,
                                OGL::Context* context)
{
    opacity = cfg.opacity;
    if (cfg.colormap.empty()) {
        color = glm::vec3(cfg.color) / 255.f;
        colormapTexture = nullptr;
    } else {
        colormapTexture = colormaps.find(context, cfg.colormap);
        // Cyan tells a colormap that could not be found from any real layer colour.
        if (colormapTexture == nullptr)
            color = {0.f, 1.f, 1.f};
    }
    logScale = cfg.logScale;
    rangeMin = cfg.min;
    rangeMax = cfg.max;
    zIndex = cfg.zIndex;
    bilinear = cfg.interpolation == 1;
}
