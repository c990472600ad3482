/*
 * Draws one icon centred in the widget. The icon is either a NanoVG image, scaled to 0.9 of the
 * font size high with its aspect ratio kept, or a glyph of the "icons" font at the theme's icon
 * scale. preferredSize measures it the same way and adds 20 pixels of width and 10 of height.
 */
#include "ui/widgets/NanoguiIcon.h"

#include <nanogui/opengl.h>
#include <nanogui/theme.h>

namespace Vorlanex {

NanoguiIcon::NanoguiIcon(nanogui::Widget* parent, int icon, const nanogui::Color& color)
    : nanogui::Widget(parent), _icon(icon), _color(color)
{
}

float NanoguiIcon::glyphSize() const
{
    // Without a theme the scale is 1. Example: font size 20, an icon scale of 0.8 and an extra
    // scale of 1 give 16.
    float scale = mTheme ? mTheme->mIconScale : 1.f;
    return static_cast<float>(fontSize()) * scale * mIconExtraScale;
}

void NanoguiIcon::draw(NVGcontext* ctx)
{
    nanogui::Widget::draw(ctx);
    const float x = static_cast<float>(mPos.x());
    const float y = static_cast<float>(mPos.y());
    const float w = static_cast<float>(mSize.x());
    const float h = static_cast<float>(mSize.y());

    // nvgIsImageIcon decides whether _icon is an image handle or a glyph code point.
    if (nanogui::nvgIsImageIcon(_icon)) {
        // An image handle: drawn at 0.9 of the font size high, centred, its
        // aspect ratio kept.
        int iw = 0;
        int ih = 0;
        nvgImageSize(ctx, _icon, &iw, &ih);
        // An image whose size is unknown or empty draws nothing.
        if (iw <= 0 || ih <= 0)
            return;
        const float height = 0.9f * static_cast<float>(fontSize());
        // Example: a 64 by 32 image at font size 20 is drawn 18 high and 36 wide.
        const float width = static_cast<float>(iw) * height / static_cast<float>(ih);
        const float ix = x + (w - width) * 0.5f;
        const float iy = y + (h - height) * 0.5f;
        // Disabled images are drawn at half alpha, while glyphs ignore the enabled state.
        NVGpaint paint = nvgImagePattern(ctx, ix, iy, width, height, 0.f, _icon, mEnabled ? 1.f : 0.5f);
        nvgBeginPath(ctx);
        nvgRect(ctx, ix, iy, width, height);
        nvgFillPaint(ctx, paint);
        nvgFill(ctx);
        return;
    }

    auto glyph = nanogui::utf8(_icon);
    nvgFontSize(ctx, glyphSize());
    nvgFontFace(ctx, "icons");
    nvgFillColor(ctx, _color);
    nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
    const float tw = nvgTextBounds(ctx, 0, 0, glyph.data(), nullptr, nullptr);
    nvgText(ctx, x + w / 2 - tw / 2, y + h / 2, glyph.data(), nullptr);
}

nanogui::Vector2i NanoguiIcon::preferredSize(NVGcontext* ctx) const
{
    const int size = fontSize();
    if (nanogui::nvgIsImageIcon(_icon)) {
        int iw = 0;
        int ih = 0;
        nvgImageSize(ctx, _icon, &iw, &ih);
        // This uses the same width rule as draw, and an image without height gives width 0.
        const int width = ih > 0 ? static_cast<int>(static_cast<float>(iw) * 0.9f * static_cast<float>(size) /
                                                     static_cast<float>(ih))
                                 : 0;
        return {width + 20, size + 10};
    }
    auto glyph = nanogui::utf8(_icon);
    nvgFontSize(ctx, glyphSize());
    nvgFontFace(ctx, "icons");
    const float tw = nvgTextBounds(ctx, 0, 0, glyph.data(), nullptr, nullptr);
    // The width depends on the widget's current height, so it can change once layout has set the
    // size.
    return {static_cast<int>(static_cast<float>(mSize.y()) * 0.15f + tw) + 20, size + 10};
}

} // namespace Vorlanex
