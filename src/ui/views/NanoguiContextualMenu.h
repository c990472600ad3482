#pragma once

#include "data/GranuleInfo.h"
#include "data/RenderableId.h"
#include "ui/views/NanoguiFloatingMenu.h"

#include <cstdint>

namespace Vorlanex {

class NanoguiGranuleDialog;
class NanoguiPolygonDialog;
class NanoguiPolylineDialog;

// The floating window that opens beside a picked object, holding exactly one
// of the three dialogs of picked objects under a title naming its kind. The
// owner builds the dialogs as children of the pane, then shows and places
// the pane.
class NanoguiContextualMenu : public NanoguiFloatingMenu {
public:
    enum Kind : uint8_t { Polygon = 0, Polyline = 1, Granule = 2 };

    // Builds the pane under the parent; the owner adds the dialogs and hides it.
    void init(nanogui::Widget* parent);

    // Switches to the dialog of that kind of object and sizes the pane to it;
    // an unknown kind changes nothing.
    void showSelection(const RenderableId& id, const uint8_t& kind, const GranuleInfo& info);

    // Tells the user, under the dialog, that the globe takes no drawing
    // click while the window is open; the next selection takes it away.
    void showDrawingHint();

    static constexpr const char* drawingHintText = "Close this window to draw on the globe";

    NanoguiPolygonDialog* polygonDialog = nullptr;
    NanoguiPolylineDialog* polylineDialog = nullptr;
    NanoguiGranuleDialog* granuleDialog = nullptr;
    uint8_t kind = Granule;
    nanogui::Label* drawingHint = nullptr;

private:
    void fitPane();
};

} // namespace Vorlanex
