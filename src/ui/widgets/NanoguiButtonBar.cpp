/*
 * A horizontal bar of radio buttons. init builds one button per value and joins them all into one
 * button group. Each button's change callback then reports the pushed caption through
 * selectionChanged to the owner's callback.
 */
#include "ui/widgets/NanoguiButtonBar.h"

#include "runtime/Log.h"

#include <nanogui/layout.h>

namespace Vorlanex {

NanoguiButtonBar::NanoguiButtonBar(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 0, 1));
}

bool NanoguiButtonBar::init(const std::vector<std::string>& values, const std::vector<std::string>& tooltips,
                            const nanogui::Vector2i& buttonSize)
{
    if (values.size() != tooltips.size()) {
        logMessage(LogLevel::error, "Button bar",
                   "Each button must have a value AND a tooltip, but the number of values ({}) and tooltips ({}) "
                   "do not match",
                   values.size(), tooltips.size());
        return false;
    }
    // A second init is refused, with no log line, so buttons are never duplicated.
    if (!_buttons.empty())
        return false;
    for (size_t i = 0; i < values.size(); ++i) {
        auto* button = new nanogui::Button(this, values[i], 0);
        button->setFlags(nanogui::Button::RadioButton);
        button->setFixedSize(buttonSize);
        button->setFontSize(14);
        button->setTooltip(tooltips[i]);
        // Only pushes report, so switching from one button to another fires the callback once, not
        // twice.
        button->setChangeCallback([this](bool pushed) {
            if (pushed)
                selectionChanged();
        });
        _buttons.push_back(button);
    }
    // The group is assigned after the loop because it must list every button.
    for (nanogui::Button* button : _buttons)
        button->setButtonGroup(_buttons);
    return true;
}

void NanoguiButtonBar::selectionChanged()
{
    // An empty caption goes out when no button is pushed.
    std::string caption;
    for (nanogui::Button* button : _buttons) {
        if (button->pushed()) {
            caption = button->caption();
            break;
        }
    }
    logMessage(LogLevel::debug, "NanoguiButtonBar", "Selection changed to: {}", caption);
    if (_callback)
        _callback(caption);
}

} // namespace Vorlanex
