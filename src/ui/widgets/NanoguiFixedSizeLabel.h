#pragma once

#include <GL/glew.h>

#include <nanogui/label.h>

#include <string>

namespace Vorlanex {

// A one-line label cut with "..." to its fixed width; its tooltip holds the
// whole caption. Without a fixed width it is a plain nanogui label.
class NanoguiFixedSizeLabel : public virtual nanogui::Label {
public:
    NanoguiFixedSizeLabel(nanogui::Widget* parent, const std::string& caption, const std::string& font = "sans",
                          int fontSize = -1);

    // Sets the caption and the tooltip.
    virtual void setCaption(const std::string& caption);
    void draw(NVGcontext* ctx) override;
    nanogui::Vector2i preferredSize(NVGcontext* ctx) const override;

private:
    void useFont(NVGcontext* ctx) const;
};

} // namespace Vorlanex
