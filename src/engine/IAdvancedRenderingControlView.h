#pragma once

#include "data/RenderingCfg.h"
#include "engine/ColormapManager.h"

#include <functional>
#include <string>

namespace Vorlanex {

// The palette panel, which edits the configuration of one row of the
// rendering list, as its controller sees it.
class IAdvancedRenderingControlView {
public:
    using RangeCallback = std::function<void(const float& min, const float& max, const bool& logScale)>;
    using ColormapCallback = std::function<void(const std::string& name)>;
    using ColorCallback = std::function<void(const unsigned char rgb[3])>;
    using ResetCallback = std::function<void()>;
    // Fired with "nearest" or "bilinear".
    using FilteringCallback = std::function<void(const std::string& mode)>;

    virtual ~IAdvancedRenderingControlView() = default;

    // Builds the panel with every colormap, in name order.
    virtual bool init(const ColormapManager* colormaps) = 0;
    virtual bool setRangeCallback(RangeCallback callback) = 0;
    virtual bool setColormapCallback(ColormapCallback callback) = 0;
    virtual bool setColorCallback(ColorCallback callback) = 0;
    virtual bool setResetCallback(ResetCallback callback) = 0;
    virtual bool setFilteringCallback(FilteringCallback callback) = 0;
    virtual bool update(const RenderingCfg& cfg, const std::string& label) = 0;
    // Shows the configuration again under the label of the last update.
    virtual bool refresh(const RenderingCfg& cfg) = 0;
    virtual bool setVisible(bool visible) = 0;
};

} // namespace Vorlanex
