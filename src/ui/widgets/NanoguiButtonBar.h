#pragma once

#include <GL/glew.h>

#include <nanogui/button.h>
#include <nanogui/widget.h>

#include <functional>
#include <string>
#include <vector>

namespace Vorlanex {

// A row of radio buttons, one per value, that reports the caption of the
// button the user selects.
class NanoguiButtonBar : public virtual nanogui::Widget {
public:
    using Callback = std::function<void(const std::string&)>;

    explicit NanoguiButtonBar(nanogui::Widget* parent);

    // Creates one button per value with its tooltip, once; refused, with an
    // error line, when the two lists differ in length.
    bool init(const std::vector<std::string>& values, const std::vector<std::string>& tooltips,
              const nanogui::Vector2i& buttonSize);
    void setCallback(const Callback& callback) { _callback = callback; }

    const std::vector<nanogui::Button*>& buttons() const { return _buttons; }

private:
    void selectionChanged();

    std::vector<nanogui::Button*> _buttons;
    Callback _callback;
};

} // namespace Vorlanex
