/*
 * Connects a palette view to the configuration of one rendering row. init wires the view's
 * callbacks to the private handlers. setTarget chooses or toggles the target. Each handler edits
 * the target and announces the change through notify, so whatever listens to the configuration
 * follows.
 */
#include "engine/AdvancedRenderingControl.h"

#include "engine/RenderingControl.h"
#include "runtime/Log.h"

namespace Vorlanex {

void AdvancedRenderingControl::init(IAdvancedRenderingControlView* view)
{
    if (view == nullptr) {
        logMessage(LogLevel::error, "AdvancedRenderingControl", "Cannot use a null view");
        return;
    }
    _view = view;
    _view->setVisible(false);
    // The callbacks capture this, so this control must outlive the view's use of them.
    _view->setResetCallback([this]() {
        if (resetCallback)
            resetCallback(_target);
    });
    _view->setRangeCallback(
        [this](const float& min, const float& max, const bool& logScale) { onRange(min, max, logScale); });
    _view->setColormapCallback([this](const std::string& name) { onColormap(name); });
    _view->setColorCallback([this](const unsigned char rgb[3]) { onColor(rgb); });
    _view->setFilteringCallback([this](const std::string& mode) { onFiltering(mode); });
}

void AdvancedRenderingControl::setTarget(IRenderingWidget* row)
{
    if (_view == nullptr)
        return;
    // A row without a configuration leaves the panel as it was.
    VariableId id;
    // cfgOfRow also fills id, which is used below for the label.
    RenderingCfg* cfg = _owner.cfgOfRow(row, id);
    if (cfg == nullptr)
        return;
    // Every row's toggle is cleared first; only the new target's row is set again below.
    for (const auto& [_, listed] : _owner.widgets())
        listed->setSettingsState(false);

    // Fallback label: the formatted id, for example "2/5:7", kept when no provider is set or the
    // provider returns false.
    std::string label = fmt::format("{}", id);
    if (_owner.labelProvider) {
        std::string provided;
        if (_owner.labelProvider(id, provided))
            label = provided;
    }
    logMessage(LogLevel::debug, "AdvancedRenderingControl", "setTarget: hide control? {}", cfg == _target);
    // Pushing the current target's toggle again hides the panel.
    if (cfg != _target) {
        _target = cfg;
        _view->update(*cfg, label);
        _view->setVisible(true);
        row->setSettingsState(true);
    } else {
        close();
        row->setSettingsState(false);
    }
}

void AdvancedRenderingControl::refresh()
{
    if (_view != nullptr && _target != nullptr)
        _view->refresh(*_target);
}

void AdvancedRenderingControl::close()
{
    if (_view != nullptr)
        _view->setVisible(false);
    _target = nullptr;
}

void AdvancedRenderingControl::onRange(float min, float max, bool logScale)
{
    if (_target == nullptr)
        return;
    // A logarithmic scale needs a strictly positive, increasing range.
    const bool applied = logScale && min > 0.f && max > min;
    _target->setScale(applied, min, max);
    // The panel shows the scale it asked for until told otherwise: show it
    // the one the target kept, even when nothing changed.
    if (applied != logScale)
        refresh();
}

void AdvancedRenderingControl::onColormap(const std::string& name)
{
    // An unchanged name sends no notification.
    if (_target == nullptr || name == _target->colormap)
        return;
    _target->colormap = name;
    _target->notify(RenderingCfgProperty::ColormapName);
}

void AdvancedRenderingControl::onColor(const unsigned char rgb[3])
{
    // The null check guards the array reads below.
    if (_target == nullptr || rgb == nullptr)
        return;
    glm::u8vec3 color{rgb[0], rgb[1], rgb[2]};
    // Picking the colour a colormap hides still means: show the plain colour.
    if (color == _target->color && _target->colormap.empty())
        return;
    _target->colormap.clear();
    _target->color = color;
    _target->notify(RenderingCfgProperty::Color);
}

void AdvancedRenderingControl::onFiltering(const std::string& mode)
{
    if (_target == nullptr)
        return;
    uint8_t interpolation;
    // Any other mode string is ignored.
    if (mode == "nearest")
        interpolation = 0;
    else if (mode == "bilinear")
        interpolation = 1;
    else
        return;
    if (interpolation == _target->interpolation)
        return;
    _target->interpolation = interpolation;
    _target->notify(RenderingCfgProperty::Interpolation);
}

} // namespace Vorlanex
