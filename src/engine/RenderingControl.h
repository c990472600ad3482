#pragma once

#include "data/CollectionId.h"
#include "data/RenderingCfg.h"
#include "data/VariableId.h"
#include "engine/AdvancedRenderingControl.h"
#include "engine/ColormapManager.h"
#include "engine/IRenderingControlView.h"
#include "engine/RenderingControlModel.h"

#include <functional>
#include <map>
#include <set>
#include <string>

namespace Vorlanex {

// The controller of the rendering list: one row per rendered collection
// variable. It turns what the user does with the rows into configuration
// changes, refreshes the rows and the palette panel after every change, hands
// the changes on to the engine and tells who listens which collections are
// rendered. Main thread only; the model's registry is the exception.
class RenderingControl {
public:
    using LabelProvider = std::function<bool(const VariableId& id, std::string& out)>;

    RenderingControl() : advanced(*this) {}
    virtual ~RenderingControl() = default;
    RenderingControl(const RenderingControl&) = delete;
    RenderingControl& operator=(const RenderingControl&) = delete;

    // Installs the controller's handlers in the model, the view and the palette
    // control. A null view installs nothing.
    void init(IRenderingControlView* view, const ColormapManager* colormaps);

    // Adds a row for a collection variable that has none yet and shows it.
    void addRendering(const VariableId& id);
    // Hides the variable and takes its row out.
    void removeRendering(const VariableId& id);

    // The row's variable and configuration; null, after an error line, when the
    // row is not listed or its variable has no configuration.
    RenderingCfg* cfgOfRow(IRenderingWidget* row, VariableId& id) const;

    // The rendering list, by variable.
    const std::map<VariableId, IRenderingWidget*>& widgets() const { return _widgets; }

    RenderingControlModel model;
    AdvancedRenderingControl advanced;

    // Every change of a configuration, after the rows and the panel followed it.
    RenderingCfg::ChangeCallback configurationChangedCallback;
    LabelProvider labelProvider;
    LabelProvider unitsProvider;
    std::function<void(const std::set<CollectionId>& added, const std::set<CollectionId>& removed)>
        renderedCollectionsCallback;
    // A variable was shown or hidden without changing the rendered collections.
    std::function<void()> renderingChangedCallback;

private:
    void onConfigurationChanged(RenderingCfg* cfg, RenderingCfgProperty code);
    bool updateRenderedCollections();
    void updateCounters();
    RenderingCfg* cfgOfMoved(IRenderingWidget* row, const std::string& role, VariableId& id) const;
    bool onOrderChanged(IRenderingWidget* target, IRenderingWidget* below, IRenderingWidget* above);
    bool onOpacityChanged(IRenderingWidget* row, float opacity);
    bool onVisibilityChanged(IRenderingWidget* row, bool visible);
    void onScroll(IRenderingWidget* row, float delta, bool isMin);
    void onReset(RenderingCfg* cfg);
    bool labelAndUnits(const VariableId& id, std::string& label, std::string& units) const;

    IRenderingControlView* _view = nullptr;
    const ColormapManager* _colormaps = nullptr;
    std::map<VariableId, IRenderingWidget*> _widgets;
    std::map<IRenderingWidget*, VariableId> _widgetIds;
};

} // namespace Vorlanex
