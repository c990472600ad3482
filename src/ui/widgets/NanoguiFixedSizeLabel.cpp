/*
 * Draws a label that, once given a fixed width, cuts its caption to that width and ends it with an
 * ellipsis, keeping the whole caption as the tooltip. preferredSize reports the measured width,
 * capped at the fixed one.
 */
#include "ui/widgets/NanoguiFixedSizeLabel.h"

#include <nanogui/opengl.h>
#include <nanogui/theme.h>

#include <algorithm>

namespace Vorlanex {

NanoguiFixedSizeLabel::NanoguiFixedSizeLabel(nanogui::Widget* parent, const std::string& caption,
                                             const std::string& font, int fontSize)
    : nanogui::Label(parent, caption, font, fontSize)
{
}

void NanoguiFixedSizeLabel::setCaption(const std::string& caption)
{
    mCaption = caption;
    mTooltip = caption;
}

void NanoguiFixedSizeLabel::useFont(NVGcontext* ctx) const
{
    nvgFontFace(ctx, mFont.c_str());
    nvgFontSize(ctx, static_cast<float>(fontSize()));
    nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
}

void NanoguiFixedSizeLabel::draw(NVGcontext* ctx)
{
    const int limit = mFixedSize.x();
    // Without a fixed width it is drawn as a plain label.
    if (limit < 1) {
        nanogui::Label::draw(ctx);
        return;
    }
    nanogui::Widget::draw(ctx);
    useFont(ctx);
    nvgFillColor(ctx, mColor);
    const float x = static_cast<float>(mPos.x());
    const float y = static_cast<float>(mPos.y());
    const float width = nvgTextBounds(ctx, 0, 0, mCaption.c_str(), nullptr, nullptr);
    if (width <= static_cast<float>(limit)) {
        nvgText(ctx, x, y, mCaption.c_str(), nullptr);
        return;
    }
    const char* dots = "...";
    const float dotsWidth = nvgTextBounds(ctx, 0, 0, dots, nullptr, nullptr);
    NVGtextRow row;
    // The first row is broken to the width left after the ellipsis; if not even one row comes
    // back, only the dots are drawn.
    if (nvgTextBreakLines(ctx, mCaption.c_str(), nullptr, static_cast<float>(limit) - dotsWidth, &row, 1) < 1) {
        nvgText(ctx, x, y, dots, nullptr);
        return;
    }
    nvgText(ctx, x, y, row.start, row.end);
    nvgText(ctx, x + row.width, y, dots, nullptr);
}

nanogui::Vector2i NanoguiFixedSizeLabel::preferredSize(NVGcontext* ctx) const
{
    const int limit = mFixedSize.x();
    if (mCaption.empty() || limit <= 0)
        return nanogui::Label::preferredSize(ctx);
    useFont(ctx);
    const float width = nvgTextBounds(ctx, 0, 0, mCaption.c_str(), nullptr, nullptr);
    // With a 100-pixel limit and a 140-pixel caption the width is 100; the height is the theme's
    // standard font size.
    return {static_cast<int>(std::min(static_cast<float>(limit), width)), mTheme->mStandardFontSize};
}

} // namespace Vorlanex
