#pragma once

#include "engine/IRenderingWidget.h"

#include <functional>

namespace Vorlanex {

// A row dragged between two others; below or above is null at an end of the list.
using RenderingOrderCallback =
    std::function<bool(IRenderingWidget* target, IRenderingWidget* below, IRenderingWidget* above)>;

// The rendering list, one row per rendered collection variable, as its
// controller sees it. Rows are ordered by the zIndex last shown in them.
class IRenderingControlView {
public:
    virtual ~IRenderingControlView() = default;

    // A new row, owned by the view; it stays the view's until removeRendering.
    virtual IRenderingWidget* createRendering() = 0;
    // Lists the row and sorts the list.
    virtual bool addRendering(IRenderingWidget* row) = 0;
    // Takes the row out (destroying it) and sorts the list.
    virtual bool removeRendering(IRenderingWidget* row) = 0;
    virtual bool setOrderCallback(RenderingOrderCallback callback) = 0;
    virtual bool setOpacityCallback(RenderingOpacityCallback callback) = 0;
    virtual bool setVisibilityCallback(RenderingVisibilityCallback callback) = 0;
    virtual bool sort() = 0;
    virtual bool setMinValueCallback(RenderingScrollCallback callback) = 0;
    virtual bool setMaxValueCallback(RenderingScrollCallback callback) = 0;
};

} // namespace Vorlanex
