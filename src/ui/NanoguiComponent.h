#pragma once

#include "ui/IComponent.h"

#include <GL/glew.h>
#include <nanogui/widget.h>

#include <string>

namespace Vorlanex {

// The ordinary behaviour of a placeable component on top of its nanogui
// widget, which holds position, fixed size and visibility. Views derive from
// it and override what they do differently; the widget base is virtual so
// that a view can combine it with other widget classes (the most derived
// class constructs it).
class NanoguiComponent : public IComponent, public virtual nanogui::Widget {
public:
    explicit NanoguiComponent(nanogui::Widget* parent);

    bool isResizable() override { return true; }
    bool isMovable() override { return true; }
    bool setPosition(int x, int y) override;
    bool setFixedSize(int width, int height) override;
    bool setVisible(bool visible) override;
    bool visible() override;
    bool requestLayout() override;
    bool setName(const std::string& name) override;
    const std::string& name() override { return _name; }
    bool setResizeCallback(const ResizeCallback& callback) override;
    int fixedWidth() override { return mFixedSize.x(); }
    int fixedHeight() override { return mFixedSize.y(); }
    int extraWidth() override { return 0; }
    int extraHeight() override { return 0; }

    using nanogui::Widget::setFixedSize;
    using nanogui::Widget::setPosition;

protected:
    // Set by every placement; a view's draw lays its widget tree out while it
    // is set and clears it.
    bool layoutPending = true;

private:
    std::string _name;
    ResizeCallback _resizeCallback;
};

} // namespace Vorlanex
