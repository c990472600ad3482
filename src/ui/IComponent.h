#pragma once

#include <functional>
#include <string>

namespace Vorlanex {

// A top-level piece of the user interface placed by a blueprint rather than
// by a layout.
class IComponent {
public:
    using ResizeCallback = std::function<void(IComponent*)>;

    virtual ~IComponent() = default;

    virtual bool isResizable() = 0;
    virtual bool isMovable() = 0;
    virtual bool setPosition(int x, int y) = 0;
    // True when the size changed.
    virtual bool setFixedSize(int width, int height) = 0;
    // True when the visibility changed.
    virtual bool setVisible(bool visible) = 0;
    virtual bool visible() = 0;
    // True when no layout was pending yet.
    virtual bool requestLayout() = 0;
    // True when the name changed.
    virtual bool setName(const std::string& name) = 0;
    virtual const std::string& name() = 0;
    // Refused when a callback is already installed.
    virtual bool setResizeCallback(const ResizeCallback& callback) = 0;
    virtual int fixedWidth() = 0;
    virtual int fixedHeight() = 0;
    virtual int extraWidth() = 0;
    virtual int extraHeight() = 0;
};

} // namespace Vorlanex
