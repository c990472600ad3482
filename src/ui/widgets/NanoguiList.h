#pragma once

#include <GL/glew.h>

#include <nanogui/vscrollpanel.h>

namespace Vorlanex {

class NanoguiSortedList;

// A vertically scrolling panel holding one sorted list. A scroll that would
// not move it (content that fits, or an end reached) passes on to the
// enclosing widgets.
class NanoguiList : public virtual nanogui::VScrollPanel {
public:
    explicit NanoguiList(nanogui::Widget* parent);

    bool scrollEvent(const nanogui::Vector2i& p, const nanogui::Vector2f& rel) override;

    NanoguiSortedList* sortedList() const { return _sortedList; }

private:
    NanoguiSortedList* _sortedList;
};

} // namespace Vorlanex
