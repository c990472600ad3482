/*
 * Keeps the rows of a rendering list view in step with the model's rendering configurations. Two
 * maps mirror each other, _widgets from variable to row and _widgetIds from row to variable, and
 * every view event resolves its row through _widgetIds. Order, opacity, visibility and
 * scale-scroll events change a configuration and call its notify; changes reported by the model
 * reach onConfigurationChanged, which refreshes the row and the advanced palette and recomputes
 * the rendered collections. init must run first, since it wires every callback.
 */
#include "engine/RenderingControl.h"

#include "runtime/Log.h"

#include <cmath>

namespace Vorlanex {

namespace {

VariableId variableOf(const RenderingCfg& cfg)
{
    return {cfg.id.collectionSourceId, cfg.id.collectionId, cfg.id.variableId};
}

} // namespace

// A null view leaves every callback unset. The callbacks capture this, so the control must outlive
// the model, view and palette holding them.
void RenderingControl::init(IRenderingControlView* view, const ColormapManager* colormaps)
{
    if (view == nullptr) {
        logMessage(LogLevel::error, "RenderingControl", "Cannot use a null view");
        return;
    }
    _view = view;
    _colormaps = colormaps;
    model.changeCallback = [this](RenderingCfg* cfg, RenderingCfgProperty code) { onConfigurationChanged(cfg, code); };
    model.countsChangedCallback = [this]() { updateCounters(); };
    _view->setOrderCallback([this](IRenderingWidget* target, IRenderingWidget* below, IRenderingWidget* above) {
        return onOrderChanged(target, below, above);
    });
    _view->setOpacityCallback(
        [this](IRenderingWidget* row, const float& opacity) { return onOpacityChanged(row, opacity); });
    _view->setVisibilityCallback(
        [this](IRenderingWidget* row, const bool& visible) { return onVisibilityChanged(row, visible); });
    _view->setMinValueCallback([this](IRenderingWidget* row, const float& delta) { onScroll(row, delta, true); });
    _view->setMaxValueCallback([this](IRenderingWidget* row, const float& delta) { onScroll(row, delta, false); });
    advanced.resetCallback = [this](RenderingCfg* cfg) { onReset(cfg); };
}

// A row missing from _widgetIds leaves id untouched; a known row sets id even when the model has
// no configuration for it.
RenderingCfg* RenderingControl::cfgOfRow(IRenderingWidget* row, VariableId& id) const
{
    auto listed = _widgetIds.find(row);
    if (listed == _widgetIds.end()) {
        logMessage(LogLevel::error, "RenderingControl", "Could not retrieve collection variable for target widget");
        return nullptr;
    }
    id = listed->second;
    RenderingCfg* cfg = model.collectionCfg(id);
    if (cfg == nullptr)
        logMessage(LogLevel::error, "Rendering control", "Could not retrieve rendering configuration for {}", id);
    return cfg;
}

void RenderingControl::onConfigurationChanged(RenderingCfg* cfg, RenderingCfgProperty code)
{
    if (cfg == nullptr)
        return;
    VariableId id = variableOf(*cfg);
    logMessage(LogLevel::debug, "RenderingControl", "Configuration changed for {}", id);
    // Granule-level configurations skip the row and the rendered-set update; only the palette and
    // the outer callback hear of them.
    if (!cfg->id.granuleLevel) {
        // renderingChangedCallback fires when updateRenderedCollections answers false, as when the
        // set stays the same: hiding one of two shown variables of collection A keeps A rendered
        // and calls it, while hiding A's last one changes the set and calls
        // renderedCollectionsCallback instead.
        if (code == RenderingCfgProperty::Rendered && !updateRenderedCollections() && renderingChangedCallback)
            renderingChangedCallback();
        if (auto listed = _widgets.find(id); listed != _widgets.end()) {
            listed->second->refresh(*cfg);
            // A hidden variable open in the palette closes the palette and clears its row's
            // settings state.
            if (code == RenderingCfgProperty::Rendered && !cfg->rendered && cfg == advanced.target()) {
                advanced.close();
                listed->second->setSettingsState(false);
            }
        }
    }
    advanced.refresh();
    if (configurationChangedCallback)
        configurationChangedCallback(cfg, code);
}

// A collection counts as rendered while any of its rows' configurations is. The first row without
// a configuration aborts with false and leaves the model's set as it was; an unchanged set also
// gives false without calling back.
bool RenderingControl::updateRenderedCollections()
{
    std::set<CollectionId> rendered;
    for (const auto& [row, id] : _widgetIds) {
        VariableId found;
        RenderingCfg* cfg = cfgOfRow(row, found);
        if (cfg == nullptr) {
            logMessage(LogLevel::error, "Rendering control",
                       "Could not retrieve rendering configuration associated with {}", id);
            return false;
        }
        if (cfg->rendered)
            rendered.insert(id.collection);
    }
    if (rendered == model.renderedCollections)
        return false;
    std::set<CollectionId> added;
    std::set<CollectionId> removed;
    // Old {A, B} and new {B, C} give added {C} and removed {A}.
    for (const auto& collection : rendered)
        if (!model.renderedCollections.contains(collection))
            added.insert(collection);
    for (const auto& collection : model.renderedCollections)
        if (!rendered.contains(collection))
            removed.insert(collection);
    model.renderedCollections = std::move(rendered);
    if (renderedCollectionsCallback)
        renderedCollectionsCallback(added, removed);
    return true;
}

void RenderingControl::updateCounters()
{
    logMessage(LogLevel::debug, "RenderingControl", "updateCounters");
    // Each row shows its collection's count, 0 when the model has none, so rows of one collection
    // show the same number.
    for (const auto& [id, row] : _widgets) {
        logMessage(LogLevel::debug, "RenderingControl", "update counter for {}", id);
        auto count = model.granuleCounts.find(id.collection);
        row->setGranulesCount(count == model.granuleCounts.end() ? 0 : count->second);
    }
}

// Without a label provider the label is the formatted id; units are cleared first, so they stay
// empty without a units provider. False only when a provider that is set fails.
bool RenderingControl::labelAndUnits(const VariableId& id, std::string& label, std::string& units) const
{
    if (!labelProvider) {
        label = fmt::format("{}", id);
    } else if (!labelProvider(id, label)) {
        logMessage(LogLevel::error, "RenderingControl", "Could not determine label for variable {}", id);
        return false;
    }
    units.clear();
    logMessage(LogLevel::debug, "RenderingControl", "Getting units... {}", !unitsProvider);
    if (unitsProvider && !unitsProvider(id, units)) {
        logMessage(LogLevel::error, "RenderingControl", "Could not determine units for variable {}", id);
        return false;
    }
    return true;
}

RenderingCfg* RenderingControl::cfgOfMoved(IRenderingWidget* row, const std::string& role, VariableId& id) const
{
    RenderingCfg* cfg = cfgOfRow(row, id);
    if (cfg == nullptr)
        logMessage(LogLevel::error, "Rendering control",
                   "Could not retrieve rendering configuration associated with \"{}\" widget", role);
    return cfg;
}

bool RenderingControl::onOrderChanged(IRenderingWidget* target, IRenderingWidget* below, IRenderingWidget* above)
{
    // Each lookup writes id in turn and the target's comes last, so the label below is the moved
    // row's.
    VariableId id;
    const RenderingCfg* belowCfg = below == nullptr ? nullptr : cfgOfMoved(below, "below", id);
    if (below != nullptr && belowCfg == nullptr)
        return false;
    const RenderingCfg* aboveCfg = above == nullptr ? nullptr : cfgOfMoved(above, "above", id);
    if (above != nullptr && aboveCfg == nullptr)
        return false;
    RenderingCfg* cfg = cfgOfMoved(target, "target", id);
    if (cfg == nullptr)
        return false;
    float belowZ = belowCfg == nullptr ? 0.f : belowCfg->zIndex;
    float aboveZ = aboveCfg == nullptr ? 1.f : aboveCfg->zIndex;

    // At either end of the list the row must still land beyond its one
    // neighbour, whatever that neighbour's zIndex is.
    float z = (belowZ + aboveZ) * 0.5f;
    // Between rows at 0.2 and 0.6 the row gets 0.4; on top, over a row at 3, it gets 4; at the
    // bottom under a row at -2 it gets -3, while under a row at 0.5 the midpoint 0.25 is already
    // lower. With no neighbours it gets 0.5.
    if (above == nullptr && below != nullptr)
        z = belowZ + 1.f;
    else if (below == nullptr && above != nullptr && aboveZ <= 0.f)
        z = aboveZ - 1.f;
    logMessage(LogLevel::debug, "RenderingControl", "Change zindex from {} to {}", cfg->zIndex, z);
    // A result equal to the current zIndex is refused and nothing is notified.
    if (z == cfg->zIndex) {
        logMessage(LogLevel::error, "Rendering control", "Could not set zindex for {}", id);
        return false;
    }
    cfg->zIndex = z;
    cfg->notify(RenderingCfgProperty::ZIndex);

    std::string label;
    std::string units;
    if (!labelAndUnits(id, label, units))
        return false;
    target->update(label, units, *cfg);
    _view->sort();
    return true;
}

bool RenderingControl::onOpacityChanged(IRenderingWidget* row, float opacity)
{
    if (row == nullptr) {
        logMessage(LogLevel::error, "RenderingControl", "updateCollectionOpacity received a null target");
        return false;
    }
    VariableId id;
    RenderingCfg* cfg = cfgOfRow(row, id);
    // An unchanged opacity is not notified and answers false.
    if (cfg == nullptr || cfg->opacity == opacity)
        return false;
    cfg->opacity = opacity;
    cfg->notify(RenderingCfgProperty::Opacity);
    return true;
}

bool RenderingControl::onVisibilityChanged(IRenderingWidget* row, bool visible)
{
    VariableId id;
    RenderingCfg* cfg = cfgOfRow(row, id);
    if (cfg == nullptr) {
        logMessage(LogLevel::error, "RenderingControl",
                   "Could not retrieve rendering configuration associated with the widget that emitted the "
                   "visibility change event");
        return false;
    }
    // Notified only on a real change, yet true either way.
    if (visible != cfg->rendered) {
        cfg->rendered = visible;
        cfg->notify(RenderingCfgProperty::Rendered);
    }
    logMessage(LogLevel::debug, "RenderingControl", "Rendered updated for {}", id);
    return true;
}

void RenderingControl::onScroll(IRenderingWidget* row, float delta, bool isMin)
{
    if (row == nullptr) {
        logMessage(LogLevel::error, "RenderingControl", "updateCollectionOpacity received a null target");
        return;
    }
    VariableId id;
    RenderingCfg* cfg = cfgOfRow(row, id);
    if (cfg == nullptr)
        return;
    float min = cfg->min;
    float max = cfg->max;
    float step = 0.f;
    // Linear: 2% of the range, so min 0 and max 100 step by 2. Log with 0 < min < max: exp of 2%
    // of ln(max/min), so min 1 and max 100 step by about 1.0965, added to the bound; otherwise 0.
    // Zero or negative delta steps down.
    if (!cfg->logScale) {
        step = static_cast<float>((max - min) * 0.02);
    } else if (min > 0.f && min < max) {
        float logRange = static_cast<float>(std::log(double(max)) - std::log(double(min)));
        step = static_cast<float>(std::exp(logRange * 0.02));
    }
    if (delta <= 0.f)
        step = -step;
    if (isMin)
        min += step;
    else
        max += step;
    // The log scale is kept only while the new bounds still satisfy 0 < min < max; a step that
    // breaks this turns it off.
    cfg->setScale(cfg->logScale && min > 0.f && min < max, min, max);
}

void RenderingControl::onReset(RenderingCfg* cfg)
{
    const RenderingCfg* saved = cfg == nullptr ? nullptr : model.original(variableOf(*cfg));
    RenderingCfg* live = cfg == nullptr ? nullptr : model.collectionCfg(variableOf(*cfg));
    if (saved == nullptr || live == nullptr) {
        logMessage(LogLevel::error, "RenderingControl", "Could not reset rendering configuration");
        return;
    }
    // Every setting as first registered; visibility, identity and the
    // registry's callback stay.
    bool rendered = live->rendered;
    RenderableId id = live->id;
    // Moved out before the whole-object copy, which would otherwise replace it with the saved
    // configuration's callback.
    RenderingCfg::ChangeCallback callback = std::move(live->changeCallback);
    *live = *saved;
    live->rendered = rendered;
    live->id = id;
    live->changeCallback = std::move(callback);
    live->notify(RenderingCfgProperty::Reset);
    logMessage(LogLevel::debug, "RenderingControl", "Configuration has been reset");
}

void RenderingControl::addRendering(const VariableId& id)
{
    RenderingCfg* cfg = model.collectionCfg(id);
    if (cfg == nullptr) {
        logMessage(LogLevel::error, "Rendering control", "Could not find rendering configuration for {}", id);
        return;
    }
    if (_view == nullptr) {
        logMessage(LogLevel::error, "RenderingControl", "Cannot use a null view");
        return;
    }
    // Label and units first: a row made for nothing would stay in the list.
    std::string label;
    std::string units;
    if (!labelAndUnits(id, label, units))
        return;
    IRenderingWidget* row = _view->createRendering();
    if (row == nullptr) {
        logMessage(LogLevel::error, "Rendering control", "Could not add widget to view for {}", id);
        return;
    }
    row->setOpacityScrollStep(0.05f);
    // The provider answers false while init was given no colormap manager.
    row->setColormapProvider([this](const std::string& name, Colormap& out) {
        if (_colormaps == nullptr) {
            logMessage(LogLevel::error, "RenderingControl", "Colormaps manager not set for the rendering control");
            return false;
        }
        return _colormaps->getColormap(name, out);
    });
    row->setSettingsCallback([this](IRenderingWidget* pushed) { advanced.setTarget(pushed); });

    // Marked rendered before the row joins the maps, so a rendered-set update this notify may
    // trigger does not yet see the row; the call after the maps are filled does.
    if (!cfg->rendered) {
        cfg->rendered = true;
        cfg->notify(RenderingCfgProperty::Rendered);
    }
    row->update(label, units, *cfg);
    // The maps are filled only once the view has accepted the row.
    if (!_view->addRendering(row)) {
        logMessage(LogLevel::error, "Rendering control", "Could not add widget to view for {}", id);
        return;
    }
    _widgets.emplace(id, row);
    _widgetIds[row] = id;
    updateRenderedCollections();
    updateCounters();
}

void RenderingControl::removeRendering(const VariableId& id)
{
    RenderingCfg* cfg = model.collectionCfg(id);
    if (cfg == nullptr) {
        logMessage(LogLevel::error, "RenderingControl", "Could not retrieve rendering configuration for {}", id);
        return;
    }
    // The configuration is hidden even when no row is found for it below.
    if (cfg->rendered) {
        cfg->rendered = false;
        cfg->notify(RenderingCfgProperty::Rendered);
    }
    auto listed = _widgets.find(id);
    if (listed == _widgets.end()) {
        logMessage(LogLevel::error, "Rendering control", "Could not find widget for {}", id);
        return;
    }
    IRenderingWidget* row = listed->second;
    if (!_widgetIds.contains(row)) {
        logMessage(LogLevel::error, "Rendering control", "Could not find  {} in widgets map", id);
        return;
    }
    if (!_view->removeRendering(row)) {
        logMessage(LogLevel::error, "Rendering control", "Could not remove widget from view for {}", id);
        return;
    }
    // Both maps are erased together so they stay mirrors of each other.
    _widgets.erase(listed);
    _widgetIds.erase(row);
    // A hidden variable may have been opened in the palette since; its row is gone.
    if (cfg == advanced.target())
        advanced.close();
    // Runs after the erase, so the row's collection drops out unless another row keeps it
    // rendered.
    updateRenderedCollections();
}

} // namespace Vorlanex
