#pragma once

#include "data/Colormap.h"

#include <GL/glew.h>

#include <nanovg.h>

#include <cstdint>
#include <vector>

namespace Vorlanex {

// Texels of a gradient texture, as wide as gradientWidth.
constexpr int gradientWidth = 1024;

// The RGBA bytes of a colour table spread over gradientWidth texels: stop i
// blends linearly into stop i + 1 over the i-th n-th of the texture; the
// texels after the last blend, and all of them for a single stop, hold the
// last stop. No stop gives opaque black.
std::vector<uint8_t> gradientTexels(const Colormap& stops);

struct GradientPaint {
    NVGpaint paint;
    // The NanoVG image the paint samples, owned by the caller; -1 when none
    // could be made.
    int image;
};

// A NanoVG image of the table's gradient, repeated in both directions, and
// a paint that lays it along the segment from (sx, sy) to (ex, ey).
GradientPaint makeGradientPaint(NVGcontext* ctx, const Colormap& stops, float sx, float sy, float ex, float ey);

} // namespace Vorlanex
