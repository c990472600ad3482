/*
 * Draws a flat button itself rather than through nanogui's button drawing. Each draw paints a
 * rounded border, a background inset one pixel, optional red bars, a pressed outline and a centred
 * caption. The bars come from the span fractions set by setSpan, and the text colour comes from
 * the button's own colour or the theme.
 */
#include "ui/widgets/NanoguiFlatButton.h"

#include <nanogui/opengl.h>
#include <nanogui/theme.h>

namespace Vorlanex {

// Starts with an empty caption and icon 0.
NanoguiFlatButton::NanoguiFlatButton(nanogui::Widget* parent) : nanogui::Button(parent, "", 0)
{
}

void NanoguiFlatButton::draw(NVGcontext* ctx)
{
    const float x = static_cast<float>(mPos.x());
    const float y = static_cast<float>(mPos.y());
    const float w = static_cast<float>(mSize.x());
    const float h = static_cast<float>(mSize.y());

    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, x, y, w, h, 3.f);
    nvgStrokeColor(ctx, _borderColor);
    nvgStroke(ctx);

    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, x + 1, y + 1, w - 2, h - 2, 3.f);
    nvgFillColor(ctx, mBackgroundColor);
    nvgFill(ctx);

    // Bars are drawn only once a span is set, because the default -1 values fail both tests.
    // Example: a start of 0.25 and a width of 0.5 on a 100-pixel button put both bars from x+25 to
    // x+75.
    if (_spanStart >= 0.f && _spanWidth > 0.f) {
        const nanogui::Color bar(200, 30, 30, 200);
        const float bx = x + _spanStart * w;
        const float bw = _spanWidth * w;
        nvgBeginPath(ctx);
        nvgRect(ctx, bx, y + h - 3, bw, 3);
        nvgFillColor(ctx, bar);
        nvgFill(ctx);
        nvgBeginPath(ctx);
        nvgRect(ctx, bx, y, bw, 2);
        nvgFillColor(ctx, bar);
        nvgFill(ctx);
    }

    // The caption is measured in the widget's own font size and face, so it can be centred by hand
    // under left alignment.
    nvgFontSize(ctx, static_cast<float>(mFontSize));
    nvgFontFace(ctx, _font.c_str());
    const float tw = nvgTextBounds(ctx, 0, 0, mCaption.c_str(), nullptr, nullptr);
    // An own colour with alpha 0 counts as unset, so the theme's text colour is used instead.
    nanogui::Color textColor = mTextColor.w() != 0.f ? mTextColor : mTheme->mTextColor;

    // A disabled button draws its caption in the background colour, which hides it against the
    // fill.
    if (!mEnabled) {
        textColor = mBackgroundColor;
    } else if (mPushed) {
        nvgStrokeWidth(ctx, 1.f);
        nvgBeginPath(ctx);
        nvgRect(ctx, x + 0.5f, y + 0.5f, w - 1, h - 1);
        nvgStrokeColor(ctx, mTheme->mBorderLight);
        nvgStroke(ctx);
        nvgBeginPath(ctx);
        nvgRect(ctx, x + 0.5f, y + 0.5f, w - 1, h - 2);
        nvgStrokeColor(ctx, mTheme->mBorderDark);
        nvgStroke(ctx);
    }

    nvgFillColor(ctx, textColor);
    nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
    nvgText(ctx, x + w / 2 - tw / 2, y + h / 2 - 1, mCaption.c_str(), nullptr);
}

} // namespace Vorlanex
