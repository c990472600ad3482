#include "ui/views/NanoguiHelpMenu.h"

#include "ui/widgets/NanoguiDraggablePane.h"
#include "ui/widgets/NanoguiSelectableLabel.h"

#include <nanogui/label.h>
#include <nanogui/layout.h>

namespace Vorlanex {

void NanoguiHelpMenu::init(nanogui::Widget* parent)
{
    buildPane(parent, "Getting help");

    auto* body = new nanogui::Widget(pane);
    body->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Middle, 5, 0));
    new nanogui::Label(body, " ", "sans");
    new nanogui::Label(body, "Please consult documentation on the Vorlanex website.", "sans-bold");
    new nanogui::Label(body, " ", "sans");
    _address = new NanoguiSelectableLabel(body);
    _address->setValue(websiteAddress);
    _address->setAlignment(nanogui::TextBox::Alignment::Center);
    _address->setFixedSize({340, 40});
    new nanogui::Label(body, " ", "sans");
    new nanogui::Label(body, "Do not forget to look at the FAQ and tutorials,", "sans-bold");
    new nanogui::Label(body, "they may provide some useful information :)", "sans-bold");

    pane->setFixedSize({360, 180});
    pane->setSize({360, 180}); // placed by its size before the screen first lays it out
}

} // namespace Vorlanex
