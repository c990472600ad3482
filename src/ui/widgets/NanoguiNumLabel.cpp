/*
 * A label that outlines itself in yellow while the pointer is over it and hands scrolls to an
 * optional callback.
 */
#include "ui/widgets/NanoguiNumLabel.h"

#include "ui/widgets/WidgetTree.h"

#include <nanogui/opengl.h>

namespace Vorlanex {

NanoguiNumLabel::NanoguiNumLabel(nanogui::Widget* parent) : nanogui::Label(parent, "", "sans") {}

bool NanoguiNumLabel::scrollEvent(const nanogui::Vector2i& p, const nanogui::Vector2f& rel)
{
    // With a callback set, the scroll reaches it and counts as taken even after the offer. Without
    // a callback, the offer's result is returned.
    const bool taken = WidgetTree::offerScroll(*this, p, rel);
    if (!_scrollCallback)
        return taken;
    _scrollCallback(rel);
    return true;
}

void NanoguiNumLabel::draw(NVGcontext* ctx)
{
    nanogui::Label::draw(ctx);
    if (!mMouseFocus)
        return;
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, static_cast<float>(mPos.x()), static_cast<float>(mPos.y()), static_cast<float>(mSize.x()),
                   static_cast<float>(mSize.y()), 3.f);
    nvgStrokeColor(ctx, nanogui::Color(255, 215, 30, 200));
    nvgStroke(ctx);
}

} // namespace Vorlanex
