#pragma once

#include <GL/glew.h>

#include <nanogui/widget.h>

#include <cstdint>
#include <functional>

namespace Vorlanex {

// A popover: a dark rounded box with a small arrow, kept beside an anchor
// widget on every frame. It is a child of the screen above the anchor, so it
// draws over the anchor's siblings and takes every click and scroll over it.
class NanoguiAnchored : public virtual nanogui::Widget {
public:
    // Placement flags; one horizontal and one vertical flag may be combined.
    enum Side : uint8_t { Left = 1, Right = 2, Above = 4, Below = 8 };
    using MouseEnterCallback = std::function<void(bool)>;

    // A popover for that anchor, made a child of the screen found above it;
    // null, with an error line, when the anchor has no screen above it.
    static NanoguiAnchored* create(nanogui::Widget* anchor);

    // Places the popover next to its anchor by its side flags.
    virtual void updatePosition();

    void draw(NVGcontext* ctx) override;
    bool mouseEnterEvent(const nanogui::Vector2i& p, bool enter) override;
    bool mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers) override;
    bool mouseDragEvent(const nanogui::Vector2i& p, const nanogui::Vector2i& rel, int button, int modifiers) override;
    bool scrollEvent(const nanogui::Vector2i& p, const nanogui::Vector2f& rel) override;

    nanogui::Widget* anchor() const { return _anchor; }
    // The popover does not own its anchor: an anchor that goes away first
    // clears itself here, and the popover then stays where it was.
    void setAnchor(nanogui::Widget* anchor) { _anchor = anchor; }
    void setMouseEnterCallback(const MouseEnterCallback& callback) { _mouseEnterCallback = callback; }
    // The next draw lays the popover out first, at its preferred size when
    // it fits its content.
    void setRelayout(bool relayout) { _relayout = relayout; }
    bool relayout() const { return _relayout; }
    void setFitToContent(bool fit) { _fitToContent = fit; }
    bool fitToContent() const { return _fitToContent; }
    void setArrowSize(uint16_t size) { _arrowSize = size; }
    uint16_t arrowSize() const { return _arrowSize; }
    void setSide(uint8_t side) { _side = side; }
    uint8_t side() const { return _side; }

protected:
    NanoguiAnchored(nanogui::Widget* screen, nanogui::Widget* anchor);

private:
    nanogui::Widget* _anchor;
    MouseEnterCallback _mouseEnterCallback;
    bool _relayout = false;
    bool _fitToContent = true;
    uint16_t _arrowSize = 10;
    uint8_t _side = Above;
};

} // namespace Vorlanex
