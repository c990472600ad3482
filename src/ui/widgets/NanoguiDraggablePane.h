#pragma once

#include <GL/glew.h>

#include <nanogui/widget.h>

#include <functional>

namespace Vorlanex {

// A translucent box the user drags around the screen by its header, or by
// any point when it has none; opaque where it lies over another panel. It
// takes every press and scroll over it, and hands the keys it gets while
// focused to its owner.
class NanoguiDraggablePane : public virtual nanogui::Widget {
public:
    using KeyCallback = std::function<bool(int key, int scancode, int action, int modifiers)>;
    using CharCallback = std::function<bool(int codepoint)>;

    explicit NanoguiDraggablePane(nanogui::Widget* parent);

    void draw(NVGcontext* ctx) override;
    bool mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers) override;
    bool mouseMotionEvent(const nanogui::Vector2i& p, const nanogui::Vector2i& rel, int button,
                          int modifiers) override;
    bool keyboardEvent(int key, int scancode, int action, int modifiers) override;
    bool keyboardCharacterEvent(unsigned int codepoint) override;
    bool scrollEvent(const nanogui::Vector2i& p, const nanogui::Vector2f& rel) override;

    void setRelayout(bool relayout) { _relayout = relayout; }
    bool relayout() const { return _relayout; }
    bool dragging() const { return _dragging; }
    void setBackgroundColor(const nanogui::Color& color) { _backgroundColor = color; }
    const nanogui::Color& backgroundColor() const { return _backgroundColor; }
    void setHeaderColor(const nanogui::Color& color) { _headerColor = color; }
    const nanogui::Color& headerColor() const { return _headerColor; }
    // The height of the strip at the top by which the pane is dragged; 0
    // lets the whole pane be dragged.
    void setHeaderHeight(int height) { _headerHeight = height; }
    int headerHeight() const { return _headerHeight; }
    void setKeyCallback(const KeyCallback& callback) { _keyCallback = callback; }
    void setCharCallback(const CharCallback& callback) { _charCallback = callback; }

private:
    bool _relayout = true;
    bool _dragging = false;
    nanogui::Color _backgroundColor{0, 0, 0, 150};
    nanogui::Color _headerColor{30, 30, 30, 235};
    int _headerHeight = 0;
    KeyCallback _keyCallback;
    CharCallback _charCallback;
};

} // namespace Vorlanex
