#pragma once

#include <GL/glew.h>
#include <nanogui/widget.h>

namespace Vorlanex {

// The settings window's "General" tab, empty for now.
class NanoguiGeneralSettings : public virtual nanogui::Widget {
public:
    explicit NanoguiGeneralSettings(nanogui::Widget* parent) : nanogui::Widget(parent) {}
};

} // namespace Vorlanex
