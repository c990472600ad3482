#pragma once

#include "data/Colormap.h"

#include <GL/glew.h>

#include <nanogui/widget.h>

#include <cstdint>
#include <functional>
#include <string>

namespace Vorlanex {

// A colour table drawn as a gradient, or one plain colour, over a filled
// rectangle: horizontal (first stop at the left edge) or vertical (first
// stop at the bottom edge). It reports clicks, hovering and drags with the
// position along the vertical axis, 0 at the bottom edge and 1 at the top.
class NanoguiHColorbar : public virtual nanogui::Widget {
public:
    using Callback = std::function<void(const std::string& name, const Colormap& stops, const int& button,
                                        const float& position, const bool& upperHalf)>;
    using PositionCallback = std::function<void(bool upperHalf, float position)>;
    enum Orientation : int32_t { Horizontal = 0, Vertical = 1 };

    explicit NanoguiHColorbar(nanogui::Widget* parent);
    // Gives the gradient's image back while the screen's NanoVG lives.
    ~NanoguiHColorbar() override;

    nanogui::Vector2i preferredSize(NVGcontext* ctx) const override;
    void draw(NVGcontext* ctx) override;
    // Sizing rebuilds the gradient at the next draw.
    virtual void setSize(const nanogui::Vector2i& size);
    virtual void setBarSize(const nanogui::Vector2i& size);
    bool mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers) override;
    bool mouseDragEvent(const nanogui::Vector2i& p, const nanogui::Vector2i& rel, int button, int modifiers) override;
    bool mouseMotionEvent(const nanogui::Vector2i& p, const nanogui::Vector2i& rel, int button,
                          int modifiers) override;

    void setCallback(const Callback& callback) { _callback = callback; }
    bool dragging() const { return _dragging; }
    // Whether the pointer is over the bar.
    bool hovered() const { return mMouseFocus; }
    bool upperHalf() const { return _upperHalf; }
    // The NanoVG image of the current gradient, -1 when there is none.
    int image() const { return _image; }

    // Written by the owner: a colour table in stops (and dirty set), or an
    // empty table and a plain colour (dirty cleared).
    Colormap stops;
    glm::u8vec3 color{0, 0, 0};
    int32_t orientation = Horizontal;
    std::string name;
    bool dirty = true;
    // Hover and drag, and the end of a drag.
    PositionCallback motionCallback;
    PositionCallback dragEndCallback;

private:
    // 0 at the bottom edge, 1 at the top, for a point in the parent's
    // coordinates; false for a bar without height.
    bool positionOf(const nanogui::Vector2i& p, float& position) const;
    void releaseImage();

    Callback _callback;
    bool _dragging = false;
    bool _upperHalf = false;
    int _image = -1;
    NVGcontext* _imageContext = nullptr;
};

} // namespace Vorlanex
