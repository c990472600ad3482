#pragma once

namespace Vorlanex {

class IWindow;

// A participant of the window's frame, drawn once per frame in list order.
class IRenderer {
public:
    virtual ~IRenderer() = default;

    virtual bool init(IWindow& window) = 0;
    virtual bool render() = 0;
};

} // namespace Vorlanex
