#pragma once

#include "app/HeadlessRenderingRow.h"
#include "engine/IRenderingControlView.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace Vorlanex {

// The rendering list's view while the window has no rendering panel: it keeps
// a row per rendered variable (the controller's record of what is rendered)
// and shows nothing.
class HeadlessRenderingListView : public IRenderingControlView {
public:
    IRenderingWidget* createRendering() override
    {
        _rows.push_back(std::make_unique<HeadlessRenderingRow>());
        return _rows.back().get();
    }
    bool addRendering(IRenderingWidget*) override { return true; }
    // The row goes, as a widget leaves its panel.
    bool removeRendering(IRenderingWidget* row) override
    {
        auto found = std::find_if(_rows.begin(), _rows.end(), [row](const auto& held) { return held.get() == row; });
        if (found == _rows.end())
            return false;
        _rows.erase(found);
        return true;
    }
    bool setOrderCallback(RenderingOrderCallback) override { return true; }
    bool setOpacityCallback(RenderingOpacityCallback) override { return true; }
    bool setVisibilityCallback(RenderingVisibilityCallback) override { return true; }
    bool sort() override { return true; }
    bool setMinValueCallback(RenderingScrollCallback) override { return true; }
    bool setMaxValueCallback(RenderingScrollCallback) override { return true; }

private:
    std::vector<std::unique_ptr<HeadlessRenderingRow>> _rows;
};

} // namespace Vorlanex
