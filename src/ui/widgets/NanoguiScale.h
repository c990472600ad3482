#pragma once

#include <GL/glew.h>

#include <nanogui/label.h>
#include <nanogui/widget.h>

#include <string>

namespace Vorlanex {

// A scale ruler across the widget's width with a caption above it.
class NanoguiScale : public virtual nanogui::Widget {
public:
    explicit NanoguiScale(nanogui::Widget* parent);

    // The caption; the next draw lays the label out again.
    void setCaption(const std::string& text);
    void draw(NVGcontext* ctx) override;

    nanogui::Label* label() const { return _label; }
    bool needsLayout() const { return _needsLayout; }

private:
    nanogui::Label* _label;
    bool _needsLayout = false;
};

} // namespace Vorlanex
