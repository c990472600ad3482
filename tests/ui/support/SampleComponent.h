#pragma once

#include "ui/NanoguiComponent.h"

#include <nanogui/opengl.h>

namespace UITestSupport {

// A component as the views make them: a filled box that lays its children
// out at the draw after each placement, with settable extra size and
// editing rights.
class SampleComponent : public Vorlanex::NanoguiComponent {
public:
    explicit SampleComponent(nanogui::Widget* parent, bool resizable = true, bool movable = true)
        : nanogui::Widget(parent), Vorlanex::NanoguiComponent(parent), resizable(resizable), movable(movable)
    {
    }

    bool isResizable() override { return resizable; }
    bool isMovable() override { return movable; }
    int extraWidth() override { return extraW; }
    int extraHeight() override { return extraH; }

    void draw(NVGcontext* ctx) override
    {
        if (layoutPending) {
            performLayout(ctx);
            layoutPending = false;
            ++layouts;
        }
        nvgBeginPath(ctx);
        nvgRect(ctx, mPos.x(), mPos.y(), mSize.x(), mSize.y());
        nvgFillColor(ctx, fill);
        nvgFill(ctx);
        nanogui::Widget::draw(ctx);
    }

    bool resizable;
    bool movable;
    int extraW = 0;
    int extraH = 0;
    int layouts = 0;
    nanogui::Color fill{0, 200, 0, 255};
};

} // namespace UITestSupport
