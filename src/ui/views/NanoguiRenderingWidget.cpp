/*
 * Builds one row of the rendering list and translates between its widgets and the controller. Left
 * to right it holds the visibility checkbox, a column of name over min label, colour bar, max
 * label and units, a column of granule count over the log marker, a column of opacity gauge over
 * its percentage, and the settings toggle. User input on these goes out through callbacks that
 * receive this row; update pushes a configuration back in and records the z-index the list sorts
 * by.
 */
#include "ui/views/NanoguiRenderingWidget.h"

#include "runtime/Log.h"
#include "ui/widgets/NanoguiCheckbox.h"
#include "ui/widgets/NanoguiFixedSizeLabel.h"
#include "ui/widgets/NanoguiGauge.h"
#include "ui/widgets/NanoguiHColorbar.h"
#include "ui/widgets/NanoguiNumLabel.h"

#include <fmt/format.h>
#include <nanogui/button.h>
#include <nanogui/entypo.h>
#include <nanogui/label.h>
#include <nanogui/layout.h>
#include <nanogui/opengl.h>

namespace Vorlanex {

namespace {

// A vertical column whose children are centred, with no margin or spacing.
nanogui::Widget* column(nanogui::Widget* parent)
{
    auto* widget = new nanogui::Widget(parent);
    widget->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Middle, 0, 0));
    return widget;
}

std::string percent(float opacity)
{
    // Opacity in 0..1 shown as a percentage with two decimals: 0.5 gives "50.00%".
    return fmt::format("{:.2f}%", opacity * 100.f);
}

} // namespace

NanoguiRenderingWidget::NanoguiRenderingWidget(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    setFixedSize({350, 30});
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 3, 5));

    _visibilityCheckbox = new NanoguiCheckbox(this, "");
    _visibilityCheckbox->setFixedSize({18, 18});
    _visibilityCheckbox->setCallback([this](bool checked) {
        if (_visibilityCallback)
            _visibilityCallback(this, checked);
    });

    nanogui::Widget* names = column(this);
    _nameLabel = new NanoguiFixedSizeLabel(names, "", "sans-bold", 14);
    _nameLabel->setFixedSize({225, 14});
    auto* barLine = new nanogui::Widget(names);
    barLine->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 2, 2));
    _minLabel = new NanoguiNumLabel(barLine);
    _minLabel->setFontSize(12);
    _minLabel->setFixedSize({30, 12});
    // Reports the vertical scroll amount over the minimum label as a delta; the caption is not
    // changed here but waits for the next update.
    _minLabel->setScrollCallback([this](const nanogui::Vector2f& rel) {
        logMessage(LogLevel::debug, "Rendering widget", "scrolling on min value");
        if (_minValueCallback)
            _minValueCallback(this, rel.y());
    });
    _colorbar = new NanoguiHColorbar(barLine);
    _colorbar->setBarSize({110, 12});
    _colorbar->orientation = NanoguiHColorbar::Horizontal;
    _maxLabel = new NanoguiNumLabel(barLine);
    _maxLabel->setFontSize(12);
    _maxLabel->setFixedSize({30, 12});
    _maxLabel->setScrollCallback([this](const nanogui::Vector2f& rel) {
        logMessage(LogLevel::debug, "Rendering widget", "scrolling on max value");
        if (_maxValueCallback)
            _maxValueCallback(this, rel.y());
    });
    _unitsLabel = new nanogui::Label(barLine, "", "sans-bold", 12);
    _unitsLabel->setFixedSize({35, 12});
    _unitsLabel->setTooltip("Units");

    nanogui::Widget* counts = column(this);
    _granulesLabel = new nanogui::Label(counts, "", "sans-bold", 14);
    _granulesLabel->setFixedSize({30, 14});
    _granulesLabel->setTooltip("Number of granules found with current search parameters");
    _logLabel = new nanogui::Label(counts, "", "sans-bold", 12);
    _logLabel->setFixedSize({30, 12});
    // Yellow marks the log scale; update sets the caption to "LOG" or empties it.
    _logLabel->setColor(nanogui::Color(255, 230, 20, 255));

    nanogui::Widget* opacity = column(this);
    _opacityGauge = new NanoguiGauge(opacity);
    // Starts empty; the scroll step is how far one scroll moves the gauge, 0.01 here and
    // changeable through setOpacityScrollStep.
    _opacityGauge->setValue(0.f);
    _opacityGauge->setScrollStep(0.01f);
    _opacityGauge->setFixedSize({30, 16});
    _opacityGauge->setCallback([this](float value) { onOpacity(value); });
    _opacityLabel = new nanogui::Label(opacity, "", "sans", 12);
    _opacityLabel->setFixedSize({34, 12});

    _settingsButton = new nanogui::Button(this, "", ENTYPO_ICON_COG);
    _settingsButton->setFlags(nanogui::Button::ToggleButton);
    _settingsButton->setFixedSize({20, 30});
    // Either way: the controller decides and answers with setSettingsState.
    _settingsButton->setChangeCallback([this](bool) {
        logMessage(LogLevel::debug, "NangouiRenderingWidget", "Toggle settings");
        if (_settingsCallback)
            _settingsCallback(this);
    });
}

void NanoguiRenderingWidget::onOpacity(float opacity)
{
    // The percentage follows the gauge at once, then the value is reported; nothing here rejects
    // it.
    _opacityLabel->setCaption(percent(opacity));
    if (_opacityCallback)
        _opacityCallback(this, opacity);
}

void NanoguiRenderingWidget::update(const std::string& label, const std::string& units, const RenderingCfg& cfg)
{
    _nameLabel->setCaption(label);
    _nameLabel->setTooltip(label);
    _unitsLabel->setCaption(units);
    _unitsLabel->setTooltip("Units: " + units);

    // Formatted once so caption and tooltip agree: 0.25 gives "25.00%" and "Opacity: 25.00%".
    const std::string opacity = percent(cfg.opacity);
    _opacityGauge->setValue(cfg.opacity);
    _opacityLabel->setCaption(opacity);
    _opacityLabel->setTooltip("Opacity: " + opacity);

    // Two decimals: a minimum of -1.5 shows as "-1.50".
    const std::string min = fmt::format("{:.2f}", cfg.min);
    _minLabel->setCaption(min);
    _minLabel->setTooltip("Min value: " + min);

    // Without a provider the colour bar keeps what it had. A provider that fills the table gives
    // the bar those stops and marks it dirty; one that fails clears the stops and falls back to
    // the configuration's plain colour.
    if (_colormapProvider) {
        Colormap table;
        if (_colormapProvider(cfg.colormap, table)) {
            _colorbar->stops = std::move(table);
            _colorbar->dirty = true;
        } else {
            _colorbar->stops.clear();
            _colorbar->color = cfg.color;
            _colorbar->dirty = false;
        }
    }

    _logLabel->setCaption(cfg.logScale ? "LOG" : "");

    const std::string max = fmt::format("{:.2f}", cfg.max);
    _maxLabel->setCaption(max);
    _maxLabel->setTooltip("Max value: " + max);

    _visibilityCheckbox->setChecked(cfg.rendered);
    logMessage(LogLevel::debug, "NanoguiRenderingWidget", "Update visibility: {}", cfg.rendered);
    // The list's sorter reads this z-index, so a changed one takes effect only when the list is
    // sorted again.
    _zIndex = cfg.zIndex;
}

void NanoguiRenderingWidget::refresh(const RenderingCfg& cfg)
{
    // Copies: update sets the captions they come from.
    const std::string label = _nameLabel->caption();
    const std::string units = _unitsLabel->caption();
    update(label, units, cfg);
}

const std::string& NanoguiRenderingWidget::name() const
{
    // The name label's caption, empty until the first update.
    return _nameLabel->caption();
}

bool NanoguiRenderingWidget::setOpacityCallback(RenderingOpacityCallback callback)
{
    _opacityCallback = std::move(callback);
    return true;
}

bool NanoguiRenderingWidget::setVisibilityCallback(RenderingVisibilityCallback callback)
{
    _visibilityCallback = std::move(callback);
    return true;
}

bool NanoguiRenderingWidget::setSettingsCallback(RenderingSettingsCallback callback)
{
    _settingsCallback = std::move(callback);
    return true;
}

bool NanoguiRenderingWidget::setColormapProvider(ColormapProvider provider)
{
    _colormapProvider = std::move(provider);
    return true;
}

bool NanoguiRenderingWidget::setMinValueCallback(RenderingScrollCallback callback)
{
    _minValueCallback = std::move(callback);
    return true;
}

bool NanoguiRenderingWidget::setMaxValueCallback(RenderingScrollCallback callback)
{
    _maxValueCallback = std::move(callback);
    return true;
}

bool NanoguiRenderingWidget::setGranulesCount(unsigned count)
{
    // Shown as "# " and the count: 12 gives "# 12".
    _granulesLabel->setCaption(fmt::format("# {}", count));
    return true;
}

bool NanoguiRenderingWidget::setSettingsState(bool pushed)
{
    logMessage(LogLevel::debug, "NanoguiRenderingWidget", "setSettingsState: {} [{}]", pushed, name());
    // nanogui's setPushed sets the state without calling the change callback, so showing the
    // controller's decision does not report back to it.
    _settingsButton->setPushed(pushed);
    return true;
}

bool NanoguiRenderingWidget::setOpacityScrollStep(float step)
{
    _opacityGauge->setScrollStep(step);
    return true;
}

void NanoguiRenderingWidget::draw(NVGcontext* ctx)
{
    // Layout runs once, on the first draw, since it needs the NanoVG context.
    if (_needsLayout) {
        performLayout(ctx);
        _needsLayout = false;
    }
    nvgBeginPath(ctx);
    // Dark rounded backdrop inset by one pixel on each side, so neighbouring rows show a gap
    // between them.
    nvgRoundedRect(ctx, static_cast<float>(mPos.x() + 1), static_cast<float>(mPos.y() + 1),
                   static_cast<float>(mSize.x() - 2), static_cast<float>(mSize.y() - 2), 3.f);
    nvgFillColor(ctx, nanogui::Color(50, 50, 50, 200));
    nvgFill(ctx);
    nanogui::Widget::draw(ctx);
}

} // namespace Vorlanex
