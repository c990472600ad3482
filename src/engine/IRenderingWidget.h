#pragma once

#include "data/Colormap.h"
#include "data/RenderingCfg.h"

#include <functional>
#include <string>

namespace Vorlanex {

class IRenderingWidget;

// Row callbacks, shared by the rendering list and its rows.
using RenderingOpacityCallback = std::function<bool(IRenderingWidget* row, const float& opacity)>;
using RenderingVisibilityCallback = std::function<bool(IRenderingWidget* row, const bool& visible)>;
// A scroll over a row's minimum or maximum label; only the sign of delta counts.
using RenderingScrollCallback = std::function<void(IRenderingWidget* row, const float& delta)>;
using RenderingSettingsCallback = std::function<void(IRenderingWidget* row)>;
using ColormapProvider = std::function<bool(const std::string& name, Colormap& out)>;

// One row of the rendering list: shows one variable's configuration and
// reports what the user does with it. It never writes the configuration.
class IRenderingWidget {
public:
    virtual ~IRenderingWidget() = default;

    // Shows the configuration again with the row's current label and units.
    virtual void refresh(const RenderingCfg& cfg) = 0;
    virtual void update(const std::string& label, const std::string& units, const RenderingCfg& cfg) = 0;
    virtual bool setOpacityCallback(RenderingOpacityCallback callback) = 0;
    virtual bool setVisibilityCallback(RenderingVisibilityCallback callback) = 0;
    // Fired by the settings toggle; the controller answers with setSettingsState.
    virtual bool setSettingsCallback(RenderingSettingsCallback callback) = 0;
    virtual bool setColormapProvider(ColormapProvider provider) = 0;
    virtual bool setMinValueCallback(RenderingScrollCallback callback) = 0;
    virtual bool setMaxValueCallback(RenderingScrollCallback callback) = 0;
    virtual bool setGranulesCount(unsigned count) = 0;
    // Sets the toggle without firing the settings callback.
    virtual bool setSettingsState(bool pushed) = 0;
    virtual bool setOpacityScrollStep(float step) = 0;
};

} // namespace Vorlanex
