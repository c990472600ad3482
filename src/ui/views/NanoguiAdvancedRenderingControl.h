#pragma once

#include "engine/IAdvancedRenderingControlView.h"
#include "ui/NanoguiComponent.h"

#include <nanogui/object.h>

#include <array>
#include <cstdint>
#include <string>

namespace nanogui {
class Button;
class Label;
} // namespace nanogui

namespace Vorlanex {

class NanoguiAnchored;
class NanoguiCheckbox;
class NanoguiColorbarList;
class NanoguiHColorbar;
class NanoguiNumberBox;

// The palette panel: edits one variable's configuration at a time (range on
// two boxes and a vertical colour bar, logarithmic scale, colormap or plain
// colour from a chooser beside the panel, filtering, reset). It shows what
// update gives it and reports every action through its callbacks.
class NanoguiAdvancedRenderingControl : public NanoguiComponent, public IAdvancedRenderingControlView {
public:
    explicit NanoguiAdvancedRenderingControl(nanogui::Widget* parent);
    // Takes the chooser, a child of the screen, away with the panel.
    ~NanoguiAdvancedRenderingControl() override;

    bool init(const ColormapManager* colormaps) override;
    bool setRangeCallback(RangeCallback callback) override;
    bool setColormapCallback(ColormapCallback callback) override;
    bool setColorCallback(ColorCallback callback) override;
    bool setResetCallback(ResetCallback callback) override;
    bool setFilteringCallback(FilteringCallback callback) override;
    // False, showing nothing of the range, for a logarithmic scale whose
    // range is not 0 < min < max.
    bool update(const RenderingCfg& cfg, const std::string& units) override;
    bool refresh(const RenderingCfg& cfg) override;
    // Hiding the panel also closes the chooser; showing it leaves it closed.
    bool setVisible(bool visible) override;

    // Any scroll over the panel stays on it.
    bool scrollEvent(const nanogui::Vector2i& p, const nanogui::Vector2f& rel) override;
    // Moved in live edit, never resized.
    bool isResizable() override { return false; }
    // Below the default height the colour bar and the gaps between the
    // boxes and ticks shrink together, so they still line up.
    bool setFixedSize(int width, int height) override;
    // The lowest height at which boxes and ticks still stand apart.
    static constexpr int shortestHeight = 203;
    void draw(NVGcontext* ctx) override;

    using NanoguiComponent::setFixedSize;
    using NanoguiComponent::visible;

    NanoguiNumberBox* minBox() const { return _minBox; }
    NanoguiNumberBox* maxBox() const { return _maxBox; }
    NanoguiCheckbox* logCheckbox() const { return _logCheckbox; }
    NanoguiHColorbar* colorbar() const { return _colorbar; }
    // Top to bottom: 80 %, 60 %, 40 % and 20 % of the range.
    const std::array<nanogui::Label*, 4>& ticks() const { return _ticks; }
    nanogui::Button* resetButton() const { return _resetButton; }
    nanogui::Button* nearestButton() const { return _nearestButton; }
    nanogui::Button* bilinearButton() const { return _bilinearButton; }
    NanoguiAnchored* chooserPopup() const { return _chooserPopup; }
    NanoguiColorbarList* chooser() const { return _chooser; }
    const std::string& units() const { return _units; }
    const std::string& hoverText() const { return _hoverText; }
    // The units as last drawn along the panel's edge, cut to its height.
    const std::string& shownUnits() const { return _shownUnits; }

private:
    void buildRange();
    void buildChooser();
    void buildButtons();
    void reportRange();
    // The value at position f of the colour bar (0 bottom, 1 top) under the
    // boxes' range; false, after an error line, for a logarithmic scale over
    // a bound not above 0.
    bool valueAt(float f, float& value) const;
    void onHover(float f);
    void onBarClick(int button, float f, bool upperHalf);
    void setBound(bool upperHalf, float f);

    RangeCallback _rangeCallback;
    ColormapCallback _colormapCallback;
    ColorCallback _colorCallback;
    ResetCallback _resetCallback;
    FilteringCallback _filteringCallback;
    const ColormapManager* _colormaps = nullptr;
    std::string _units;
    nanogui::Button* _resetButton = nullptr;
    nanogui::Button* _nearestButton = nullptr;
    nanogui::Button* _bilinearButton = nullptr;
    NanoguiNumberBox* _minBox = nullptr;
    NanoguiNumberBox* _maxBox = nullptr;
    NanoguiCheckbox* _logCheckbox = nullptr;
    nanogui::Widget* _rangeRow = nullptr;
    nanogui::Widget* _rangeColumn = nullptr;
    NanoguiHColorbar* _colorbar = nullptr;
    std::array<nanogui::Label*, 4> _ticks{};
    // A child of the screen, kept alive with the panel: the screen may drop
    // it first at its end.
    NanoguiAnchored* _chooserPopup = nullptr;
    nanogui::ref<NanoguiAnchored> _chooserHold;
    NanoguiColorbarList* _chooser = nullptr;
    uint16_t _hoverY = 0;
    std::string _hoverText;
    std::string _shownUnits;
};

} // namespace Vorlanex
