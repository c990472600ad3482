#pragma once

#include <GL/glew.h>

#include <nanogui/widget.h>

#include <functional>

namespace Vorlanex {

// A half-dome dial for a value from 0 (left) to 1 (right), shown as a needle
// from the middle of the bottom edge and a filled sector. The user sets it by
// clicking or dragging on the dome, or by scrolling over it.
class NanoguiGauge : public nanogui::Widget {
public:
    // Told the new value when the user changes it.
    using Callback = std::function<void(float)>;

    explicit NanoguiGauge(nanogui::Widget* parent);

    // Shows a value, clamped to [0, 1]; calls nothing.
    void setValue(float value);
    float value() const;
    void setScrollStep(float step) { _scrollStep = step; }
    float scrollStep() const { return _scrollStep; }
    void setCallback(const Callback& callback) { _callback = callback; }
    bool dragging() const { return _dragging; }

    bool mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers) override;
    bool mouseDragEvent(const nanogui::Vector2i& p, const nanogui::Vector2i& rel, int button, int modifiers) override;
    bool scrollEvent(const nanogui::Vector2i& p, const nanogui::Vector2f& rel) override;
    void draw(NVGcontext* ctx) override;

private:
    // Sets the value from a pointer position in the parent's coordinates.
    void pointAt(const nanogui::Vector2i& p);
    void change(float angle);

    float _angle = 0.f; // the value times pi
    float _scrollStep = 0.01f;
    bool _dragging = false;
    Callback _callback;
};

} // namespace Vorlanex
