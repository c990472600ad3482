#pragma once

#include <GL/glew.h>

#include <nanogui/widget.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace Vorlanex {

// A box that keeps itself in one corner of its parent, with its inner corner
// rounded, reports where it went and lets the user move it to the next of its
// corners with Shift and a click.
class NanoguiCornerAnchor : public virtual nanogui::Widget {
public:
    enum Corner : uint8_t { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };
    using PositionCallback = std::function<void(int x, int y, int width, int height)>;
    using ClickCallback = std::function<void()>;
    using CornerCallback = std::function<void(uint8_t previous)>;

    explicit NanoguiCornerAnchor(nanogui::Widget* parent);

    // Rounds the inner corner, moves into the corner of the parent and
    // reports the new geometry.
    void updatePosition();

    void draw(NVGcontext* ctx) override;
    // Sizing also places the anchor again.
    virtual void setSize(const nanogui::Vector2i& size);
    virtual void setFixedSize(const nanogui::Vector2i& size);
    bool mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers) override;

    uint8_t corner() const { return _corner; }
    // Takes effect at the next updatePosition.
    void setCorner(uint8_t corner) { _corner = corner; }
    // The corners a Shift+click cycles through, in order.
    void setCorners(const std::vector<uint8_t>& corners) { _corners = corners; }
    const std::vector<uint8_t>& corners() const { return _corners; }
    void setPositionCallback(const PositionCallback& callback) { _positionCallback = callback; }
    const PositionCallback& positionCallback() const { return _positionCallback; }
    void setClickCallback(const ClickCallback& callback) { _clickCallback = callback; }
    // Told once the user moved the anchor to another corner and it was placed there.
    void setCornerCallback(const CornerCallback& callback) { _cornerCallback = callback; }

    // Corner radii, in the order top-left, top-right, bottom-left, bottom-right.
    uint16_t radius(uint8_t corner) const { return corner < 4 ? _radii[corner] : 0; }

private:
    void nextCorner();

    uint8_t _corner = TopLeft;
    uint16_t _radii[4] = {0, 0, 0, 0};
    std::vector<uint8_t> _corners;
    PositionCallback _positionCallback;
    ClickCallback _clickCallback;
    CornerCallback _cornerCallback;
};

} // namespace Vorlanex
