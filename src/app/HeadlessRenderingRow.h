/*
 * A rendering row that discards everything: refresh and update do nothing, and each setter reports
 * success without keeping its argument, so every controller call succeeds while no callback passed
 * in is ever invoked.
 */
#pragma once

#include "engine/IRenderingWidget.h"

namespace Vorlanex {

// A row of the headless rendering list: shows nothing and reports nothing.
class HeadlessRenderingRow : public IRenderingWidget {
public:
    void refresh(const RenderingCfg&) override {}
    void update(const std::string&, const std::string&, const RenderingCfg&) override {}
    bool setOpacityCallback(RenderingOpacityCallback) override { return true; }
    bool setVisibilityCallback(RenderingVisibilityCallback) override { return true; }
    bool setSettingsCallback(RenderingSettingsCallback) override { return true; }
    bool setColormapProvider(ColormapProvider) override { return true; }
    bool setMinValueCallback(RenderingScrollCallback) override { return true; }
    bool setMaxValueCallback(RenderingScrollCallback) override { return true; }
    // The granules count is dropped as well; this row keeps no state to read back.
    bool setGranulesCount(unsigned) override { return true; }
    bool setSettingsState(bool) override { return true; }
    bool setOpacityScrollStep(float) override { return true; }
};

} // namespace Vorlanex
