/*
 * Keeps the rendering list's rows: the controller creates a row, adds it to get it sorted by
 * z-index, and removes it later. Each row's user actions pass up through this view's stored
 * callbacks, read at call time, so rows made before a setter is called still reach the callback
 * set later. Dragging a row only reports the move to the order callback; the list is reordered by
 * a later sort, once the z-indexes have changed. Layout runs lazily in draw, once after any
 * change.
 */
#include "ui/views/NanoguiRenderingControl.h"

#include "runtime/Log.h"
#include "ui/views/NanoguiRenderingWidget.h"
#include "ui/widgets/NanoguiList.h"
#include "ui/widgets/NanoguiSortedList.h"
#include "ui/widgets/WidgetRemoval.h"

#include <nanogui/layout.h>
#include <nanogui/opengl.h>

namespace Vorlanex {

namespace {

const std::string kSource{"NanoguiRenderingControl"};
const std::string kDebugSource{"Nanogui Rendering control"};

// Name for the debug log; "-" stands for a null pointer or a row of another type, such as the
// missing neighbour at an end of the list.
std::string nameOf(IRenderingWidget* row)
{
    auto* widget = dynamic_cast<NanoguiRenderingWidget*>(row);
    return widget == nullptr ? std::string("-") : widget->name();
}

} // namespace

NanoguiRenderingControl::NanoguiRenderingControl(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    setFixedSize({335, 300});
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Fill, 0, 0));
    _list = new NanoguiList(this);
    _rows = new NanoguiSortedList(_list->sortedList());
    // Higher z-index first: a row at 3 sorts above one at 1. A widget that is not a row compares
    // as not-less both ways, so it counts as equal to everything.
    _rows->setSorter([](nanogui::Widget* a, nanogui::Widget* b) {
        auto* rowA = dynamic_cast<NanoguiRenderingWidget*>(a);
        if (rowA == nullptr) {
            logMessage(LogLevel::error, kSource, "widgetsSorter received a widget (a) that is not a NanoguiRenderingWidget");
            return false;
        }
        auto* rowB = dynamic_cast<NanoguiRenderingWidget*>(b);
        if (rowB == nullptr) {
            logMessage(LogLevel::error, kSource, "widgetsSorter received a widget (b) that is not a NanoguiRenderingWidget");
            return false;
        }
        return rowA->zIndex() > rowB->zIndex();
    });
    // Forwards a drop with the dragged row and its new neighbours; the result is the order
    // callback's answer.
    _rows->setMoveCallback([this](nanogui::Widget* moved, nanogui::Widget* following, nanogui::Widget* preceding) {
        return onRowMoved(moved, following, preceding);
    });
}

NanoguiRenderingWidget* NanoguiRenderingControl::rowOf(IRenderingWidget* row) const
{
    auto* widget = dynamic_cast<NanoguiRenderingWidget*>(row);
    // A row that is not a child of _rows (childIndex below zero) is refused, so add and remove
    // only touch this list's rows.
    if (widget == nullptr || _rows->childIndex(widget) < 0)
        return nullptr;
    return widget;
}

IRenderingWidget* NanoguiRenderingControl::createRendering()
{
    auto* row = new NanoguiRenderingWidget(_rows);
    // With no callback set, opacity and visibility changes answer false and the scroll ones do
    // nothing.
    row->setOpacityCallback([this](IRenderingWidget* target, const float& opacity) {
        return _opacityCallback ? _opacityCallback(target, opacity) : false;
    });
    row->setVisibilityCallback([this](IRenderingWidget* target, const bool& visible) {
        return _visibilityCallback ? _visibilityCallback(target, visible) : false;
    });
    row->setMinValueCallback([this](IRenderingWidget* target, const float& delta) {
        if (_minValueCallback)
            _minValueCallback(target, delta);
    });
    row->setMaxValueCallback([this](IRenderingWidget* target, const float& delta) {
        if (_maxValueCallback)
            _maxValueCallback(target, delta);
    });
    // Shown at the end of the list until added.
    _needsLayout = true;
    return row;
}

bool NanoguiRenderingControl::addRendering(IRenderingWidget* row)
{
    logMessage(LogLevel::debug, kDebugSource, "add rendering");
    if (rowOf(row) == nullptr) {
        logMessage(LogLevel::error, kSource, "addRendering: provided widget should be a NanoguiRenderingWidget but is not");
        return false;
    }
    // The row is already a child since createRendering; sorting moves it from the end to its
    // z-index place.
    _rows->sort();
    _needsLayout = true;
    return true;
}

bool NanoguiRenderingControl::removeRendering(IRenderingWidget* row)
{
    logMessage(LogLevel::debug, kDebugSource, "remove rendering");
    NanoguiRenderingWidget* widget = rowOf(row);
    if (widget == nullptr) {
        logMessage(LogLevel::error, kSource,
                   "removeRendering: provided widget should be a NanoguiRenderingWidget but is not");
        return false;
    }
    // The user may be holding or focusing something of the row right now.
    WidgetTree::releaseFromScreen(widget);
    _rows->removeChild(widget);
    // Resorting and flagging layout closes the removed row's gap on the next draw.
    _rows->sort();
    _needsLayout = true;
    return true;
}

bool NanoguiRenderingControl::onRowMoved(nanogui::Widget* moved, nanogui::Widget* following,
                                         nanogui::Widget* preceding)
{
    auto* target = dynamic_cast<IRenderingWidget*>(moved);
    if (target == nullptr) {
        logMessage(LogLevel::error, kSource, "Drag target was either null or could not be cast to IRenderingWidget");
        return false;
    }
    auto* below = dynamic_cast<IRenderingWidget*>(following);
    // A null neighbour is allowed, as when the row is dropped at an end, but a non-null one of
    // another type refuses the move.
    if (following != nullptr && below == nullptr) {
        logMessage(LogLevel::error, kSource, "Below widget could not be cast to IRenderingWidget");
        return false;
    }
    auto* above = dynamic_cast<IRenderingWidget*>(preceding);
    if (preceding != nullptr && above == nullptr) {
        logMessage(LogLevel::error, kSource, "Above widget could not be cast to IRenderingWidget");
        return false;
    }
    logMessage(LogLevel::debug, kSource, "Order changed: {} must be placed between {}\u00a0and {}", nameOf(target),
               nameOf(below), nameOf(above));
    // Nothing is reordered here; with no order callback the move is refused.
    return _orderCallback ? _orderCallback(target, below, above) : false;
}

bool NanoguiRenderingControl::sort()
{
    // Reorders by each row's last updated z-index.
    _rows->sort();
    return true;
}

bool NanoguiRenderingControl::setOrderCallback(RenderingOrderCallback callback)
{
    _orderCallback = std::move(callback);
    return true;
}

bool NanoguiRenderingControl::setOpacityCallback(RenderingOpacityCallback callback)
{
    _opacityCallback = std::move(callback);
    return true;
}

bool NanoguiRenderingControl::setVisibilityCallback(RenderingVisibilityCallback callback)
{
    _visibilityCallback = std::move(callback);
    return true;
}

bool NanoguiRenderingControl::setMinValueCallback(RenderingScrollCallback callback)
{
    _minValueCallback = std::move(callback);
    return true;
}

bool NanoguiRenderingControl::setMaxValueCallback(RenderingScrollCallback callback)
{
    _maxValueCallback = std::move(callback);
    return true;
}

void NanoguiRenderingControl::draw(NVGcontext* ctx)
{
    // Layout is deferred to drawing because performLayout needs the NanoVG context, which the
    // mutators lack.
    if (_needsLayout) {
        performLayout(ctx);
        _needsLayout = false;
    }
    nvgBeginPath(ctx);
    nvgRect(ctx, static_cast<float>(mPos.x()), static_cast<float>(mPos.y()), static_cast<float>(mSize.x()),
            static_cast<float>(mSize.y()));
    // Translucent black backdrop over the control's rectangle, drawn before the rows so they
    // appear on top of it.
    nvgFillColor(ctx, nanogui::Color(0, 0, 0, 50));
    nvgFill(ctx);
    nanogui::Widget::draw(ctx);
}

} // namespace Vorlanex
