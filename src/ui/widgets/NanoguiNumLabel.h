#pragma once

#include <GL/glew.h>

#include <nanogui/label.h>

#include <functional>

namespace Vorlanex {

// A label that hands the scroll wheel to its owner and is outlined while the
// pointer is over it.
class NanoguiNumLabel : public virtual nanogui::Label {
public:
    using ScrollCallback = std::function<void(const nanogui::Vector2f&)>;

    explicit NanoguiNumLabel(nanogui::Widget* parent);

    void setScrollCallback(const ScrollCallback& callback) { _scrollCallback = callback; }
    bool scrollEvent(const nanogui::Vector2i& p, const nanogui::Vector2f& rel) override;
    void draw(NVGcontext* ctx) override;

private:
    ScrollCallback _scrollCallback;
};

} // namespace Vorlanex
