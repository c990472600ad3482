/*
 * Drives the floating window for a picked object. showSelection disables two of the three dialogs
 * and enables the one matching the picked kind, then hides the drawing hint and refits the pane.
 * showDrawingHint creates its label the first time it is called, at the end of the pane, and shows
 * it again on later calls. fitPane sizes the pane to its preferred size when a screen with a
 * drawing context is found above it.
 */
#include "ui/views/NanoguiContextualMenu.h"

#include "runtime/Log.h"
#include "ui/views/NanoguiGranuleDialog.h"
#include "ui/views/NanoguiPolygonDialog.h"
#include "ui/views/NanoguiPolylineDialog.h"
#include "ui/widgets/NanoguiDraggablePane.h"
#include "ui/widgets/WidgetTree.h"

#include <nanogui/screen.h>

namespace Vorlanex {

void NanoguiContextualMenu::init(nanogui::Widget* parent)
{
    // The title starts empty; showSelection sets its caption.
    buildPane(parent, "");
}

void NanoguiContextualMenu::showSelection(const RenderableId& id, const uint8_t& selectionKind, const GranuleInfo& info)
{
    // Values above Granule (2) are rejected before kind is stored, so the previous kind and dialog
    // stay as they were.
    if (selectionKind > Granule) {
        logMessage(LogLevel::error, "NanoguiContextualMenu", "Unsupported renderable type");
        return;
    }
    kind = selectionKind;
    // Every new selection hides the hint.
    if (drawingHint != nullptr)
        drawingHint->setVisible(false);
    switch (kind) {
    case Polygon:
        title->setCaption("Selected polygon");
        if (polylineDialog != nullptr)
            polylineDialog->disable();
        if (granuleDialog != nullptr)
            granuleDialog->disable();
        if (polygonDialog != nullptr)
            polygonDialog->enable(id);
        break;
    case Polyline:
        title->setCaption("Selected polyline");
        if (polygonDialog != nullptr)
            polygonDialog->disable();
        if (granuleDialog != nullptr)
            granuleDialog->disable();
        if (polylineDialog != nullptr)
            polylineDialog->enable(id);
        break;
    // Only Granule reaches here, since larger values were rejected above.
    default:
        title->setCaption("Selected granule");
        if (polylineDialog != nullptr)
            polylineDialog->disable();
        if (polygonDialog != nullptr)
            polygonDialog->disable();
        // Only the granule dialog receives the granule info.
        if (granuleDialog != nullptr)
            granuleDialog->enable(id, info);
        break;
    }
    fitPane();
}

void NanoguiContextualMenu::showDrawingHint()
{
    if (drawingHint == nullptr) {
        // Created on first use after the dialogs, so it sits below them in the pane.
        drawingHint = new nanogui::Label(pane, drawingHintText, "sans-bold", 16);
        drawingHint->setColor(nanogui::Color(255, 180, 60, 255));
        drawingHint->setFixedSize({360, 22});
    } else if (drawingHint->visible()) {
        return;
    }
    drawingHint->setVisible(true);
    fitPane();
}

void NanoguiContextualMenu::fitPane()
{
    // Without a screen or context the size stays as it was; a relayout is still requested.
    nanogui::Screen* screen = WidgetTree::screenAbove(pane);
    if (screen != nullptr && screen->nvgContext() != nullptr)
        pane->setSize(pane->preferredSize(screen->nvgContext()));
    pane->setRelayout(true);
}

} // namespace Vorlanex
