#pragma once

#include <GL/glew.h>

#include <nanogui/widget.h>

#include <string>

namespace nanogui {
class Label;
}

namespace Vorlanex {

// One line over the globe telling the user why what they asked for did not
// happen, on a dark band that keeps it readable over any data. The owner
// places it and hides it.
class NanoguiNotice : public nanogui::Widget {
public:
    explicit NanoguiNotice(nanogui::Widget* parent);

    // Shows the text, the notice sized to it.
    void show(const std::string& text);

    nanogui::Label* label() const { return _label; }
    void draw(NVGcontext* ctx) override;

private:
    nanogui::Label* _label;
};

} // namespace Vorlanex
