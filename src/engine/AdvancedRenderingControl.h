#pragma once

#include "data/RenderingCfg.h"
#include "engine/IAdvancedRenderingControlView.h"
#include "engine/IRenderingWidget.h"

#include <functional>
#include <string>

namespace Vorlanex {

class RenderingControl;

// Drives the palette panel for at most one configuration at a time, the one of
// the row whose settings toggle was pushed last. Every edit goes through the
// configuration's change callback, so the rows, the panel and the globe follow.
// Main thread only.
class AdvancedRenderingControl {
public:
    // The rendering control that owns this one and lists the rows.
    explicit AdvancedRenderingControl(RenderingControl& owner) : _owner(owner) {}
    virtual ~AdvancedRenderingControl() = default;
    AdvancedRenderingControl(const AdvancedRenderingControl&) = delete;
    AdvancedRenderingControl& operator=(const AdvancedRenderingControl&) = delete;

    // Hides the view and installs its callbacks. The caller has already called
    // the view's own init with the colormaps.
    void init(IAdvancedRenderingControlView* view);

    // A row's settings toggle: shows the panel for that row, or hides it when
    // the row is already the target.
    void setTarget(IRenderingWidget* row);

    RenderingCfg* target() const { return _target; }
    // Shows the target again after a change of any configuration.
    void refresh();
    // Hides the panel and forgets the target.
    void close();

    // Restores the target as first registered; installed by the rendering control.
    std::function<void(RenderingCfg* target)> resetCallback;

private:
    void onRange(float min, float max, bool logScale);
    void onColormap(const std::string& name);
    void onColor(const unsigned char rgb[3]);
    void onFiltering(const std::string& mode);

    RenderingControl& _owner;
    RenderingCfg* _target = nullptr;
    IAdvancedRenderingControlView* _view = nullptr;
};

} // namespace Vorlanex
