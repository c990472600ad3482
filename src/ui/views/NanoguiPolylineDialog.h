#pragma once

#include "ui/views/NanoguiShapeDialog.h"

namespace Vorlanex {

// The contextual menu's dialog of a picked user polyline.
class NanoguiPolylineDialog : public NanoguiShapeDialog {
public:
    explicit NanoguiPolylineDialog(nanogui::Widget* parent);

    NanoguiAttribute* distanceRow = nullptr;
};

} // namespace Vorlanex
