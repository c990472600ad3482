/*
 * Builds a caption over a value row: a 220-wide dimmed bold name label, then a horizontal row in
 * which a blank 10-pixel widget indents a 205-wide value label.
 */
#include "ui/widgets/NanoguiAttribute.h"

#include <nanogui/layout.h>

namespace Vorlanex {

NanoguiAttribute::NanoguiAttribute(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Minimum, 0, 0));
    _name = new nanogui::Label(this, "", "sans-bold");
    _name->setFixedWidth(220);
    _name->setColor(nanogui::Color(180, 180, 180, 150));
    auto* row = new nanogui::Widget(this);
    row->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 0, 0));
    (new nanogui::Widget(row))->setFixedWidth(10);
    _value = new nanogui::Label(row, "", "sans-bold");
    _value->setFixedWidth(205);
}

} // namespace Vorlanex
