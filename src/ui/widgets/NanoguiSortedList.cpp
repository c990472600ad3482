/*
 * The rows are the list's children, in mChildren order; sort reorders them with the owner's sorter
 * and flags a layout for the next draw. A press on a row that no child of that row takes starts a
 * drag, but only with at least two rows and a move callback. The press is then held so that the
 * release comes back here. Motion and drag events call follow to track the target row, and the
 * release works out the new neighbours and reports them through the move callback. checkDrag runs
 * at every event and draw, so a drag whose row was removed ends before any stale pointer is used.
 */
#include "ui/widgets/NanoguiSortedList.h"

#include "runtime/Log.h"
#include "ui/widgets/WidgetTree.h"

#include <nanogui/layout.h>
#include <nanogui/opengl.h>

#include <algorithm>

namespace Vorlanex {

NanoguiSortedList::NanoguiSortedList(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Middle, 0, 0));
}

void NanoguiSortedList::sort()
{
    // A stable merge sort stays within the rows even when an owner's
    // comparison is not a strict ordering.
    if (_sorter && !mChildren.empty())
        std::stable_sort(mChildren.begin(), mChildren.end(),
                         [this](nanogui::Widget* a, nanogui::Widget* b) { return _sorter(a, b); });
    logMessage(LogLevel::debug, "NanoguiSortedList", "Number of children: {}", mChildren.size());
    // The layout waits for draw, where an NVG context is at hand.
    _needsLayout = true;
}

int NanoguiSortedList::rowAt(const nanogui::Vector2i& point) const
{
    // The search runs from the last row down, so where rows overlap the later one wins.
    for (int i = static_cast<int>(mChildren.size()) - 1; i >= 0; --i)
        if (mChildren[static_cast<size_t>(i)]->contains(point))
            return i;
    return -1;
}

bool NanoguiSortedList::dropsAfterHovered() const
{
    // A drop above the list always goes before the first row.
    if (_aboveList)
        return false;
    // Next to the dragged row, only the far side is a move: with the drag at index 3, hovering row
    // 4 drops after it and hovering row 2 drops before it. Either way the drop never puts the row
    // back where it already stands.
    if (_hoverIndex == _dragIndex + 1)
        return true;
    if (_hoverIndex == _dragIndex - 1)
        return false;
    // Otherwise the half of the hovered row under the pointer decides: for a row at y 40 with
    // height 20, a pointer at 55 drops after it.
    return (_pointer.y() - _hovered->position().y()) > _hovered->height() * 0.5;
}

bool NanoguiSortedList::checkDrag()
{
    if (_dragged == nullptr)
        return false;
    // Indices are looked up again because the owner may have removed or reordered rows since the
    // last event.
    _dragIndex = childIndex(_dragged);
    if (_dragIndex < 0) {
        endDrag();
        return false;
    }
    if (_hovered != nullptr) {
        _hoverIndex = childIndex(_hovered);
        if (_hoverIndex < 0) {
            _hovered = nullptr;
            _hoverIndex = -1;
        }
    }
    return true;
}

void NanoguiSortedList::endDrag()
{
    _dragged = nullptr;
    _hovered = nullptr;
    _dragIndex = -1;
    _hoverIndex = -1;
    _aboveList = false;
}

void NanoguiSortedList::follow(const nanogui::Vector2i& p)
{
    // The pointer is kept in list coordinates.
    _pointer = p - mPos;
    _hovered = nullptr;
    _hoverIndex = -1;
    _aboveList = false;
    // A scroll panel shows a band of the list; the rows outside it are not
    // there for the user.
    const int top = std::max(0, -mPos.y());
    // For a list at y -60 in a parent 200 high, with the list 500 high, the shown band runs from
    // 60 to min(500, 260) = 260.
    const int bottom = mParent != nullptr ? std::min(mSize.y(), mParent->height() - mPos.y()) : mSize.y();
    // The first row's height sets the depth of the zone above the list.
    const int band = mChildren.empty() ? 0 : mChildren.front()->height();
    const bool across = _pointer.x() >= 0 && _pointer.x() < mSize.x();
    int row = -1;
    if (across && _pointer.y() >= top && _pointer.y() < bottom) {
        row = rowAt(_pointer);
    } else if (across && _pointer.y() < top && _pointer.y() >= top - band) {
        row = 0;
        _aboveList = true;
    } else {
        endDrag();
        return;
    }
    // Hovering the dragged row itself, or a gap between rows, leaves no target, so a release there
    // cancels the drag.
    if (row >= 0 && mChildren[static_cast<size_t>(row)] != _dragged) {
        _hovered = mChildren[static_cast<size_t>(row)];
        _hoverIndex = row;
    } else {
        _aboveList = false;
    }
}

bool NanoguiSortedList::mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers)
{
    if (down) {
        pressed(p, button, modifiers);
        return true;
    }
    return released(p, button, modifiers);
}

void NanoguiSortedList::pressed(const nanogui::Vector2i& p, int button, int modifiers)
{
    if (checkDrag())
        return;
    // Children, such as a control inside a row, take the press first; only an unclaimed press
    // starts a drag.
    if (nanogui::Widget::mouseButtonEvent(p, button, true, modifiers))
        return;
    // With fewer than two rows there is nothing to reorder.
    if (mChildren.size() < 2 || !_moveCallback)
        return;
    const nanogui::Vector2i local = p - mPos;
    const int row = rowAt(local);
    if (row < 0) {
        logMessage(LogLevel::debug, "NanoguiSortedList", "Mouse down... somewhere");
        return;
    }
    logMessage(LogLevel::debug, "NanoguiSortedList", "Mouse down on child: {}", row);
    _dragged = mChildren[static_cast<size_t>(row)];
    _dragIndex = row;
    _pointer = local;
    // The ghost keeps the same offset from the pointer that the row had where it was grabbed.
    _grabOffset = _dragged->position() - local;
    // The drop may come outside the list, just above its first row, where the
    // screen would not send it here.
    WidgetTree::holdPress(*this);
}

bool NanoguiSortedList::released(const nanogui::Vector2i& p, int button, int modifiers)
{
    if (!checkDrag())
        return WidgetTree::offerButton(*this, p, button, false, modifiers);
    // A release with no target ends the drag without calling the owner.
    if (_hovered == nullptr) {
        endDrag();
        return true;
    }
    // Keep the rows alive through the callback, which may sort or remove them.
    nanogui::ref<nanogui::Widget> moved = _dragged;
    nanogui::ref<nanogui::Widget> hovered = _hovered;
    const auto count = static_cast<int>(mChildren.size());
    // The dragged row is skipped because it leaves its place. With rows A B C D, dragging A onto
    // the upper half of C gives following C and preceding B.
    auto neighbour = [&](int index, int step) -> nanogui::Widget* {
        for (; index >= 0 && index < count; index += step)
            if (mChildren[static_cast<size_t>(index)] != _dragged)
                return mChildren[static_cast<size_t>(index)];
        return nullptr;
    };
    nanogui::Widget* following = nullptr;
    nanogui::Widget* preceding = nullptr;
    if (dropsAfterHovered()) {
        following = neighbour(_hoverIndex + 1, 1);
        preceding = _hovered;
    } else {
        following = _hovered;
        preceding = neighbour(_hoverIndex - 1, -1);
    }
    // The drag is ended before the callback, so a sort or redraw inside the callback sees no drag
    // in progress.
    endDrag();
    if (_moveCallback)
        _moveCallback(moved.get(), following, preceding);
    return true;
}

bool NanoguiSortedList::mouseMotionEvent(const nanogui::Vector2i& p, const nanogui::Vector2i& rel, int button,
                                         int modifiers)
{
    // Motion also moves an active drag, and the children still receive the event.
    if (checkDrag())
        follow(p);
    return nanogui::Widget::mouseMotionEvent(p, rel, button, modifiers);
}

bool NanoguiSortedList::mouseDragEvent(const nanogui::Vector2i& p, const nanogui::Vector2i& rel, int button,
                                       int modifiers)
{
    if (!checkDrag())
        return nanogui::Widget::mouseDragEvent(p, rel, button, modifiers);
    follow(p);
    return true;
}

bool NanoguiSortedList::mouseEnterEvent(const nanogui::Vector2i& /*p*/, bool enter)
{
    // Leaving the list's area ends a drag. The event is never reported as handled.
    if (!enter && _dragged != nullptr)
        endDrag();
    mMouseFocus = enter;
    return false;
}

void NanoguiSortedList::draw(NVGcontext* ctx)
{
    if (_needsLayout) {
        performLayout(ctx);
        _needsLayout = false;
    }
    nanogui::Widget::draw(ctx);
    // A drag whose row was removed is dropped here before its pointer is used.
    if (!checkDrag())
        return;

    const float x = static_cast<float>(mPos.x());
    const float y = static_cast<float>(mPos.y());
    const nanogui::Color shade(50, 50, 50, 100);
    const nanogui::Vector2i rowPos = _dragged->position();
    const nanogui::Vector2i rowSize = _dragged->size();
    nvgBeginPath(ctx);
    // Row positions are relative to the list, so the list's position is added; this shade covers
    // the row's old place.
    nvgRect(ctx, x + rowPos.x(), y + rowPos.y(), rowSize.x(), rowSize.y());
    nvgFillColor(ctx, shade);
    nvgFill(ctx);

    nvgBeginPath(ctx);
    // The ghost follows the pointer, offset by the grab offset.
    nvgRect(ctx, x + _pointer.x() + _grabOffset.x(), y + _pointer.y() + _grabOffset.y(), rowSize.x(),
            rowSize.y());
    nvgFillColor(ctx, shade);
    nvgFill(ctx);

    if (_hovered != nullptr) {
        const float top = y + static_cast<float>(_hovered->position().y());
        // The red line marks the drop point, at the bottom of the hovered row or at its top.
        const float lineY = dropsAfterHovered() ? top + static_cast<float>(_hovered->height()) : top;
        nvgBeginPath(ctx);
        nvgMoveTo(ctx, x, lineY);
        nvgLineTo(ctx, x + static_cast<float>(mSize.x()), lineY);
        nvgStrokeColor(ctx, nanogui::Color(255, 50, 30, 255));
        nvgStroke(ctx);
    }
}

} // namespace Vorlanex
