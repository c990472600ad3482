/*
 * Builds a vertical stack of children, which the box layout places in creation order: a title bar
 * holding a bold label, a 3-pixel spacer, the header, a NanoguiList and the footer. preferredSize
 * combines the widths and heights of these parts. When the relayout flag is set, draw lays the
 * panel out first, then paints a translucent backdrop and a two-line rule under the title before
 * drawing the children.
 */
#include "ui/widgets/NanoguiScrollableWithTitle.h"

#include "ui/widgets/NanoguiList.h"

#include <nanogui/layout.h>
#include <nanogui/opengl.h>

#include <algorithm>
#include <cmath>

namespace Vorlanex {

namespace {
constexpr int titleHeight = 30;
constexpr int gapUnderTitle = 3;
} // namespace

NanoguiScrollableWithTitle::NanoguiScrollableWithTitle(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Minimum, 0, 0));
    _titleBar = new nanogui::Widget(this);
    _titleBar->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Middle, 0, 0));
    _titleBar->setFixedHeight(titleHeight);
    (new nanogui::Widget(this))->setFixedHeight(gapUnderTitle);
    _header = new nanogui::Widget(this);
    _list = new NanoguiList(this);
    _footer = new nanogui::Widget(this);
    _titleLabel = new nanogui::Label(_titleBar, "", "sans-bold", 20);
    _titleLabel->setFixedHeight(titleHeight);
}

nanogui::Vector2i NanoguiScrollableWithTitle::preferredSize(NVGcontext* ctx) const
{
    int width = 0;
    // The width is that of the widest of the four parts; the spacer is not included.
    for (const nanogui::Widget* part : {_titleBar, _header, static_cast<nanogui::Widget*>(_list), _footer})
        width = std::max(width, part->preferredSize(ctx).x());
    // The header and footer count only through their fixed heights, so a part sized by its content
    // alone adds 0. Only the list contributes its preferred height: 30 + 0 + 200 + 0 + 3 gives
    // 233.
    const int height = _titleBar->fixedHeight() + _header->fixedHeight() + _list->preferredSize(ctx).y() +
                       _footer->fixedHeight() + gapUnderTitle;
    return {width, height};
}

void NanoguiScrollableWithTitle::draw(NVGcontext* ctx)
{
    if (_relayout) {
        performLayout(ctx);
        _relayout = false;
    }
    const float x = static_cast<float>(mPos.x());
    const float y = static_cast<float>(mPos.y());
    const float w = static_cast<float>(mSize.x());
    nvgBeginPath(ctx);
    nvgRect(ctx, x, y, w, static_cast<float>(mSize.y()));
    nvgFillColor(ctx, nanogui::Color(0, 0, 0, 170));
    nvgFill(ctx);

    // The rule spans the middle 80% of the width: for w = 250 it runs from x + 25 to x + 225.
    const float left = x + std::floor(w * 0.1f);
    const float right = x + std::floor(w * 0.9f);
    // The white line lies one pixel below the title bar, with a faint dark line just under it.
    const float lineY = y + static_cast<float>(_titleBar->fixedHeight()) + 1.f;
    nvgBeginPath(ctx);
    nvgMoveTo(ctx, left, lineY);
    nvgLineTo(ctx, right, lineY);
    nvgStrokeColor(ctx, nanogui::Color(255, 255, 255, 255));
    nvgStroke(ctx);
    nvgBeginPath(ctx);
    nvgMoveTo(ctx, left, lineY + 1.f);
    nvgLineTo(ctx, right, lineY + 1.f);
    nvgStrokeColor(ctx, nanogui::Color(0, 0, 0, 10));
    nvgStroke(ctx);

    nanogui::Widget::draw(ctx);
}

} // namespace Vorlanex
