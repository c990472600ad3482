#pragma once

#include <GL/glew.h>

#include <nanogui/widget.h>

#include <cstdint>
#include <functional>

namespace Vorlanex {

// A vertical list of rows ordered by its owner's comparison, which the user
// reorders by dragging a row. The list never moves a row itself: a drop
// reports which row moved and between which neighbours it should now stand;
// the owner updates its own order and calls sort. A drag keeps the pointer
// wherever it goes: a drop within one row's height above the list puts the
// row first, and leaving the list any other way cancels the drag.
class NanoguiSortedList : public virtual nanogui::Widget {
public:
    // (moved row, row that will follow it, row that will precede it); either
    // neighbour is null at an end of the list.
    using MoveCallback = std::function<bool(nanogui::Widget*, nanogui::Widget*, nanogui::Widget*)>;
    // True when a comes before b.
    using Sorter = std::function<bool(nanogui::Widget*, nanogui::Widget*)>;

    explicit NanoguiSortedList(nanogui::Widget* parent);

    void setMoveCallback(const MoveCallback& callback) { _moveCallback = callback; }
    void setSorter(const Sorter& sorter) { _sorter = sorter; }
    // Orders the rows with the sorter; the next draw lays them out again.
    void sort();

    void draw(NVGcontext* ctx) override;
    bool mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers) override;
    bool mouseMotionEvent(const nanogui::Vector2i& p, const nanogui::Vector2i& rel, int button,
                          int modifiers) override;
    bool mouseDragEvent(const nanogui::Vector2i& p, const nanogui::Vector2i& rel, int button,
                        int modifiers) override;
    bool mouseEnterEvent(const nanogui::Vector2i& p, bool enter) override;

    bool needsLayout() const { return _needsLayout; }
    void setNeedsLayout(bool needsLayout) { _needsLayout = needsLayout; }
    nanogui::Widget* dragged() const { return _dragged; }
    nanogui::Widget* hovered() const { return _hovered; }

private:
    // Index of the last row containing the point (list coordinates), hidden
    // rows included; -1 when none.
    int rowAt(const nanogui::Vector2i& point) const;
    // Whether a drop on the hovered row goes after it rather than before it.
    bool dropsAfterHovered() const;
    // Drops a drag whose rows left the list, and refreshes the indices of
    // the others; false when no drag remains.
    bool checkDrag();
    // Follows the pointer of a drag (p in the parent's coordinates): the row
    // it would drop on, or the first row from just above the list; ends the
    // drag once the pointer left the shown part of the list otherwise.
    void follow(const nanogui::Vector2i& p);
    void pressed(const nanogui::Vector2i& p, int button, int modifiers);
    bool released(const nanogui::Vector2i& p, int button, int modifiers);
    void endDrag();

    bool _needsLayout = true;
    MoveCallback _moveCallback;
    Sorter _sorter;
    nanogui::Widget* _dragged = nullptr;
    nanogui::Widget* _hovered = nullptr;
    nanogui::Vector2i _grabOffset{0, 0};
    nanogui::Vector2i _pointer{0, 0};
    int32_t _dragIndex = -1;
    int32_t _hoverIndex = -1;
    bool _aboveList = false; // the drop goes before the first row
};

} // namespace Vorlanex
