#pragma once

#include "engine/IRenderingControlView.h"

#include <GL/glew.h>

#include <nanogui/widget.h>

namespace Vorlanex {

class NanoguiList;
class NanoguiRenderingWidget;
class NanoguiSortedList;

// The rendering list: one row per rendered variable, the highest z-index on
// top, in a scrolling list whose rows the user drags to reorder them. A drop
// only reports the move: the controller gives the row its new z-index,
// updates it and sorts the list.
class NanoguiRenderingControl : public virtual nanogui::Widget, public IRenderingControlView {
public:
    explicit NanoguiRenderingControl(nanogui::Widget* parent);

    IRenderingWidget* createRendering() override;
    bool addRendering(IRenderingWidget* row) override;
    bool removeRendering(IRenderingWidget* row) override;
    bool setOrderCallback(RenderingOrderCallback callback) override;
    bool setOpacityCallback(RenderingOpacityCallback callback) override;
    bool setVisibilityCallback(RenderingVisibilityCallback callback) override;
    bool sort() override;
    bool setMinValueCallback(RenderingScrollCallback callback) override;
    bool setMaxValueCallback(RenderingScrollCallback callback) override;

    void draw(NVGcontext* ctx) override;

    NanoguiList* list() const { return _list; }
    NanoguiSortedList* rows() const { return _rows; }

private:
    // The row behind a pointer of the controller's, when it is one of this list's.
    NanoguiRenderingWidget* rowOf(IRenderingWidget* row) const;
    bool onRowMoved(nanogui::Widget* moved, nanogui::Widget* following, nanogui::Widget* preceding);

    bool _needsLayout = true;
    NanoguiList* _list;
    NanoguiSortedList* _rows;
    RenderingOrderCallback _orderCallback;
    RenderingOpacityCallback _opacityCallback;
    RenderingVisibilityCallback _visibilityCallback;
    RenderingScrollCallback _minValueCallback;
    RenderingScrollCallback _maxValueCallback;
};

} // namespace Vorlanex
