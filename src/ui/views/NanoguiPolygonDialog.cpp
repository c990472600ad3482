/*
 * Builds the shape dialog of a picked polygon, adding Area and Perimeter rows whose values start
 * as "_" until something sets them.
 */
#include "ui/views/NanoguiPolygonDialog.h"

namespace Vorlanex {

NanoguiPolygonDialog::NanoguiPolygonDialog(nanogui::Widget* parent)
    : nanogui::Widget(parent),
      NanoguiShapeDialog(parent, {"Polygon dialog", "Extract granule data intersecting this polygon.",
                                  "Delete this polygon.", "Edit this polygon."})
{
    areaRow = addRow("Area", "_");
    perimeterRow = addRow("Perimeter", "_");
}

} // namespace Vorlanex
