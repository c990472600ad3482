#pragma once

#include "ui/NanoguiComponent.h"

#include <nanogui/label.h>

#include <functional>

namespace Vorlanex {

class NanoguiScale;

// The thin bar over the globe with the position under the cursor, the
// camera's altitude, the scale ruler and the five camera commands. It only
// reports presses; its owner writes the three displays.
class NanoguiCameraControl : public NanoguiComponent {
public:
    explicit NanoguiCameraControl(nanogui::Widget* parent);

    // Always true; the panel never reports a resize.
    bool setFixedSize(int width, int height) override;
    void draw(NVGcontext* ctx) override;

    using nanogui::Widget::setFixedSize;

    nanogui::Label* locationLabel = nullptr;
    nanogui::Label* altitudeLabel = nullptr;
    NanoguiScale* scale = nullptr;
    std::function<void()> zoomInCallback;
    std::function<void()> zoomOutCallback;
    std::function<void()> resetCallback;
    std::function<void()> alignWithPolesCallback;
    std::function<void(bool)> lockZRotationCallback;
};

} // namespace Vorlanex
