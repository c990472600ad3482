#pragma once

#include "engine/IRenderingWidget.h"

#include <GL/glew.h>

#include <nanogui/widget.h>

#include <string>

namespace nanogui {
class Button;
class Label;
} // namespace nanogui

namespace Vorlanex {

class NanoguiCheckbox;
class NanoguiFixedSizeLabel;
class NanoguiGauge;
class NanoguiHColorbar;
class NanoguiNumLabel;

// One row of the rendering list: visibility, name, colour bar between the
// minimum and maximum, units, granule count, "LOG", opacity gauge and the
// toggle of the palette panel. It shows what update gives it and reports
// what the user does; it never changes a configuration.
class NanoguiRenderingWidget : public IRenderingWidget, public virtual nanogui::Widget {
public:
    explicit NanoguiRenderingWidget(nanogui::Widget* parent);

    void refresh(const RenderingCfg& cfg) override;
    void update(const std::string& label, const std::string& units, const RenderingCfg& cfg) override;
    bool setOpacityCallback(RenderingOpacityCallback callback) override;
    bool setVisibilityCallback(RenderingVisibilityCallback callback) override;
    bool setSettingsCallback(RenderingSettingsCallback callback) override;
    bool setColormapProvider(ColormapProvider provider) override;
    bool setMinValueCallback(RenderingScrollCallback callback) override;
    bool setMaxValueCallback(RenderingScrollCallback callback) override;
    bool setGranulesCount(unsigned count) override;
    bool setSettingsState(bool pushed) override;
    bool setOpacityScrollStep(float step) override;

    void draw(NVGcontext* ctx) override;

    // The z-index last shown: the list orders its rows by it.
    float zIndex() const { return _zIndex; }
    const std::string& name() const;

    NanoguiCheckbox* visibilityCheckbox() const { return _visibilityCheckbox; }
    NanoguiFixedSizeLabel* nameLabel() const { return _nameLabel; }
    NanoguiNumLabel* minLabel() const { return _minLabel; }
    NanoguiNumLabel* maxLabel() const { return _maxLabel; }
    NanoguiHColorbar* colorbar() const { return _colorbar; }
    nanogui::Label* logLabel() const { return _logLabel; }
    nanogui::Label* unitsLabel() const { return _unitsLabel; }
    nanogui::Label* granulesLabel() const { return _granulesLabel; }
    NanoguiGauge* opacityGauge() const { return _opacityGauge; }
    nanogui::Label* opacityLabel() const { return _opacityLabel; }
    nanogui::Button* settingsButton() const { return _settingsButton; }

private:
    void onOpacity(float opacity);

    bool _needsLayout = true;
    float _zIndex = 0.f;
    NanoguiFixedSizeLabel* _nameLabel;
    NanoguiNumLabel* _minLabel;
    NanoguiNumLabel* _maxLabel;
    NanoguiHColorbar* _colorbar;
    nanogui::Label* _logLabel;
    nanogui::Label* _unitsLabel;
    nanogui::Label* _granulesLabel;
    NanoguiGauge* _opacityGauge;
    nanogui::Label* _opacityLabel;
    NanoguiCheckbox* _visibilityCheckbox;
    nanogui::Button* _settingsButton;
    RenderingOpacityCallback _opacityCallback;
    RenderingVisibilityCallback _visibilityCallback;
    ColormapProvider _colormapProvider;
    RenderingSettingsCallback _settingsCallback;
    RenderingScrollCallback _minValueCallback;
    RenderingScrollCallback _maxValueCallback;
};

} // namespace Vorlanex
