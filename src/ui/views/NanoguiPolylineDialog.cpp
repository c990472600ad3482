/*
 * Builds the shape dialog of a picked polyline with one Distance row, whose value starts as "-"
 * until something sets it.
 */
#include "ui/views/NanoguiPolylineDialog.h"

namespace Vorlanex {

NanoguiPolylineDialog::NanoguiPolylineDialog(nanogui::Widget* parent)
    : nanogui::Widget(parent),
      NanoguiShapeDialog(parent, {"Polyline dialog", "Extract granule data along this polyline.",
                                  "Delete this polyline.", "Edit this polyline."})
{
    distanceRow = addRow("Distance", "-");
}

} // namespace Vorlanex
