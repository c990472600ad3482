/*
 * Draws the band behind a dialog's button row, in the dialog's drawing coordinates.
 */
#include "ui/views/ButtonsBand.h"

#include <nanogui/opengl.h>

namespace Vorlanex {

void drawButtonsBand(NVGcontext* ctx, const nanogui::Vector2i& origin, const nanogui::Widget& row)
{
    // The row's position is relative to its dialog, so origin is added to reach the coordinates
    // the drawing uses.
    const float x = static_cast<float>(origin.x() + row.position().x());
    const float y = static_cast<float>(origin.y() + row.position().y());
    const float w = static_cast<float>(row.width());
    const float h = static_cast<float>(row.height());
    nvgBeginPath(ctx);
    nvgMoveTo(ctx, x, y);
    nvgLineTo(ctx, x + w, y);
    nvgStrokeColor(ctx, nanogui::Color(50, 50, 50, 50));
    nvgStroke(ctx);
    nvgBeginPath(ctx);
    nvgRect(ctx, x, y, w, h);
    nvgFillColor(ctx, nanogui::Color(255, 255, 255, 10));
    nvgFill(ctx);
}

} // namespace Vorlanex
