#pragma once

#include "data/RenderableId.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace Vorlanex {

// What changed in a configuration, passed with it to its change callback.
enum class RenderingCfgProperty : uint8_t {
    Opacity = 3,
    ZIndex = 4,
    ColormapName = 6,
    Rendered = 12,
    Scale = 13,
    Reset = 14, // every field but rendered and id
    Color = 15, // color set and colormap cleared
    Interpolation = 16,
};

// How a variable is drawn.
enum RenderMethod : uint8_t {
    RenderRaster = 0,
    RenderArrows = 1,
    RenderWindBarbs = 2,
    RenderTrajectory = 3,
    RenderNothing = 4,
    RenderStreamlines = 5,
    RenderRGB = 6,
};

// The rendering configuration of one variable, of a collection or of a single
// granule. Changes are announced through changeCallback with their code, after
// the field has been assigned.
class RenderingCfg {
public:
    using ChangeCallback = std::function<void(RenderingCfg*, RenderingCfgProperty)>;

    RenderingCfg() = default;
    virtual ~RenderingCfg() = default;
    RenderingCfg(const RenderingCfg&) = default;
    RenderingCfg& operator=(const RenderingCfg&) = default;

    // Sets the scale and announces Scale, unless nothing changes. The arguments
    // are not checked: callers only pass logScale with 0 < min < max.
    void setScale(bool logScale, float min, float max);

    // Calls the change callback when one is installed.
    void notify(RenderingCfgProperty property);

    bool rendered = false;
    bool logScale = false;
    float min = 0.f;
    float max = 1.f;
    float opacity = 0.f;
    float zIndex = 0.f; // larger is drawn later, on top
    glm::u8vec3 color{0, 0, 0};
    std::string colormap; // empty: color is used
    uint8_t renderMethod = RenderRaster;
    uint32_t particlesCount = 0;
    uint8_t particlesTTL = 0;
    uint32_t streamlineLength = 0;
    float streamlineSpring = 0.f;
    uint8_t interpolation = 0; // 1 bilinear, anything else nearest
    RenderableId id;
    ChangeCallback changeCallback;
};

} // namespace Vorlanex
