/*
 * Builds a one-row RGBA texture from a colour table and wraps it in a NanoVG image pattern aimed
 * along a segment. gradientTexels computes the bytes on the CPU; makeGradientPaint uploads them as
 * an image, rotates the pattern to the segment's angle and hands the image back for the caller to
 * delete.
 */
#include "ui/widgets/GradientPaint.h"

#include <cmath>

namespace Vorlanex {

std::vector<uint8_t> gradientTexels(const Colormap& stops)
{
    std::vector<uint8_t> texels(static_cast<size_t>(gradientWidth) * 4, 0);
    auto put = [&](int texel, float r, float g, float b) {
        uint8_t* t = &texels[static_cast<size_t>(texel) * 4];
        t[0] = static_cast<uint8_t>(r);
        t[1] = static_cast<uint8_t>(g);
        t[2] = static_cast<uint8_t>(b);
        t[3] = 255;
    };
    if (stops.empty()) {
        for (int texel = 0; texel < gradientWidth; ++texel)
            put(texel, 0, 0, 0);
        return texels;
    }
    const size_t n = stops.size();
    // Each stop owns 1/n of the width, but only n - 1 segments blend; with 4 stops and 1024 texels
    // they cover [0,256), [256,512) and [512,768), and the loop after them fills 768 to 1023 with
    // the last stop.
    const double step = 1.0 / static_cast<double>(n);
    int filled = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        const auto start = static_cast<int>(std::floor(static_cast<double>(i) * step * gradientWidth));
        const auto end = static_cast<int>(std::floor(static_cast<double>(i + 1) * step * gradientWidth));
        const int length = end - start;
        const glm::u8vec3& from = stops[i];
        const glm::u8vec3& to = stops[i + 1];
        for (int k = 0; k < length; ++k) {
            const float f = static_cast<float>(k) / static_cast<float>(length);
            put(start + k, from.r + (to.r - from.r) * f, from.g + (to.g - from.g) * f, from.b + (to.b - from.b) * f);
        }
        filled = end;
    }
    const glm::u8vec3& last = stops.back();
    for (int texel = filled; texel < gradientWidth; ++texel)
        put(texel, last.r, last.g, last.b);
    return texels;
}

GradientPaint makeGradientPaint(NVGcontext* ctx, const Colormap& stops, float sx, float sy, float ex, float ey)
{
    const float dx = ex - sx;
    const float dy = ey - sy;
    const float length = std::sqrt(dx * dx + dy * dy);
    const std::vector<uint8_t> texels = gradientTexels(stops);
    int image = nvgCreateImageRGBA(ctx, gradientWidth, 1, NVG_IMAGE_REPEATX | NVG_IMAGE_REPEATY, texels.data());
    if (image <= 0)
        image = -1;
    // The pattern is as long as the segment in both directions, so one texture width spans from
    // start point to end point.
    return {nvgImagePattern(ctx, sx, sy, length, length, std::atan2(dy, dx), image, 1.f), image};
}

} // namespace Vorlanex
