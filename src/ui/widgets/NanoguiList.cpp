/*
 * A vertical scroll panel that creates its own sorted list at construction. A scroll is first
 * offered through WidgetTree::offerScroll. Otherwise the panel moves mScroll itself and returns
 * false when nothing moved, so the event can reach enclosing widgets.
 */
#include "ui/widgets/NanoguiList.h"

#include "ui/widgets/NanoguiSortedList.h"
#include "ui/widgets/WidgetTree.h"

#include <algorithm>
#include <cmath>

namespace Vorlanex {

NanoguiList::NanoguiList(nanogui::Widget* parent) : nanogui::VScrollPanel(parent)
{
    _sortedList = new NanoguiSortedList(this);
}

bool NanoguiList::scrollEvent(const nanogui::Vector2i& p, const nanogui::Vector2f& rel)
{
    if (WidgetTree::offerScroll(*this, p, rel))
        return true;
    if (mChildren.empty() || mChildPreferredHeight <= mSize.y())
        return false;
    const float h = static_cast<float>(mSize.y());
    const float content = static_cast<float>(mChildPreferredHeight);
    // Example: with height 200 and content 800, one notch gives amount 10, bar 50 and track 142,
    // so the scroll fraction drops by about 0.07.
    const float amount = rel.y() * h / 20.f;
    const float bar = h * std::min(1.f, h / content);
    // A panel too short for its scroll bar's track cannot scroll.
    const float track = h - 8.f - bar;
    if (track <= 0.f)
        return false;
    const float scroll = std::clamp(mScroll - amount / track, 0.f, 1.f);
    // A change under 0.001 counts as none, so at an end the event is not taken and no layout is
    // requested.
    const bool moved = std::fabs(scroll - mScroll) > 0.001f;
    mScroll = scroll;
    mUpdateLayout = moved;
    return moved;
}

} // namespace Vorlanex
