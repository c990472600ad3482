#pragma once

#include "ui/views/NanoguiShapeDialog.h"

namespace Vorlanex {

// The contextual menu's dialog of a picked user polygon.
class NanoguiPolygonDialog : public NanoguiShapeDialog {
public:
    explicit NanoguiPolygonDialog(nanogui::Widget* parent);

    NanoguiAttribute* areaRow = nullptr;
    NanoguiAttribute* perimeterRow = nullptr;
};

} // namespace Vorlanex
