/*
 * A colour-scale panel: a range row with editable max and min boxes around four tick labels beside
 * a vertical colorbar, a popup for choosing a colormap or colour, and rows with reset, log-scale
 * and filtering controls. init builds it once, and update fills it from a rendering configuration.
 * User actions leave only through the callbacks set by the set…Callback methods. A click or drag
 * on the bar sets the upper or lower bound at that point, and a right click opens the chooser;
 * while the chooser is open, hovering and dragging do nothing. draw paints the background, lays
 * the panel out when a placement asked for it, and adds the rotated units caption and the hover
 * marker.
 */
#include "ui/views/NanoguiAdvancedRenderingControl.h"

#include "runtime/Log.h"
#include "ui/widgets/NanoguiAnchored.h"
#include "ui/widgets/NanoguiCheckbox.h"
#include "ui/widgets/NanoguiColorbarList.h"
#include "ui/widgets/NanoguiHColorbar.h"
#include "ui/widgets/NanoguiList.h"
#include "ui/widgets/NanoguiNumberBox.h"
#include "ui/widgets/WidgetTree.h"
#include "ui/widgets/WidgetRemoval.h"

#include <GLFW/glfw3.h>
#include <fmt/format.h>
#include <nanogui/button.h>
#include <nanogui/entypo.h>
#include <nanogui/label.h>
#include <nanogui/layout.h>
#include <nanogui/opengl.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Vorlanex {

namespace {

const std::string kSource{"NanoguiAdvancedRenderingControl"};
const std::string kDebugSource{"NanoguiAdvancedRendering"};
const std::string kPaletteSource{"NanoguiPaletteControl"};
// The range row leaves this much of the panel's height to the button rows.
constexpr int kButtonRowsHeight = 43;
// The range column: two boxes and four ticks, each this tall, and at most
// this much room between them (the default height).
constexpr int kRangeItemHeight = 20;
constexpr int kRangeItems = 6;
constexpr int kRangeSpacing = 31;
// This is the floor for a log-scale value from valueAt, keeping the result positive.
constexpr float kSmallestLogValue = 0.0001f;

// A horizontal row that starts with a 25 by 16 spacer, so its content begins right of the 24-pixel
// strip that draw shades along the left edge.
nanogui::Widget* buttonRow(nanogui::Widget* parent)
{
    auto* row = new nanogui::Widget(parent);
    row->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 0, 0));
    (new nanogui::Widget(row))->setFixedSize({25, 16});
    return row;
}

// A small radio button; the caller sets its group.
nanogui::Button* filteringButton(nanogui::Widget* parent, const std::string& caption, const std::string& tooltip)
{
    auto* button = new nanogui::Button(parent, caption);
    button->setFlags(nanogui::Button::RadioButton);
    button->setFontSize(14);
    button->setFixedSize({20, 16});
    button->setTooltip(tooltip);
    return button;
}

// The text as it fits that width with the context's font: whole, or cut
// between two characters and ended with "...".
std::string fitted(NVGcontext* ctx, const std::string& text, float width)
{
    // This measures the whole text's advance width; if it fits, the text is returned uncut.
    if (nvgTextBounds(ctx, 0.f, 0.f, text.c_str(), nullptr, nullptr) <= width)
        return text;
    const char* const ellipsis = "...";
    const float room = width - nvgTextBounds(ctx, 0.f, 0.f, ellipsis, nullptr, nullptr);
    // One slot per byte is enough, because each glyph takes at least one byte of the text.
    std::vector<NVGglyphPosition> glyphs(text.size());
    const int count = nvgTextGlyphPositions(ctx, 0.f, 0.f, text.c_str(), nullptr, glyphs.data(),
                                            static_cast<int>(glyphs.size()));
    size_t kept = 0;
    // Keeps the longest run of whole glyphs whose right edges fit in room; kept is the byte offset
    // where the next glyph starts, or the full length after the last glyph. For example, with room
    // 30 and glyph right edges at 10, 20 and 35, two glyphs are kept. If none fits, kept stays 0
    // and only "..." is returned.
    for (int i = 0; i < count && glyphs[i].maxx <= room; ++i)
        kept = i + 1 < count ? static_cast<size_t>(glyphs[i + 1].str - text.c_str()) : text.size();
    return text.substr(0, kept) + ellipsis;
}

} // namespace

// nanogui::Widget is a virtual base, so this most derived class constructs it; the Widget
// initializer inside NanoguiComponent's constructor is not used here.
NanoguiAdvancedRenderingControl::NanoguiAdvancedRenderingControl(nanogui::Widget* parent)
    : nanogui::Widget(parent), NanoguiComponent(parent)
{
}

NanoguiAdvancedRenderingControl::~NanoguiAdvancedRenderingControl()
{
    // The popup is detached from its anchor, then released and removed from its parent only if it
    // is still one of that parent's children.
    if (_chooserPopup == nullptr)
        return;
    _chooserPopup->setAnchor(nullptr);
    nanogui::Widget* screen = _chooserPopup->parent();
    if (screen != nullptr && screen->childIndex(_chooserPopup) >= 0) {
        WidgetTree::releaseFromScreen(_chooserPopup);
        screen->removeChild(_chooserPopup);
    }
}

bool NanoguiAdvancedRenderingControl::init(const ColormapManager* colormaps)
{
    _colormaps = colormaps;
    // A built range row marks the panel as built, so later calls only replace the colormap
    // manager.
    if (_rangeRow != nullptr)
        return true;
    // The build order sets the order of the children in this vertical layout: range row first,
    // then the two button rows.
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Fill, 0, 3));
    buildRange();
    buildChooser();
    buildButtons();
    return true;
}

void NanoguiAdvancedRenderingControl::buildRange()
{
    _rangeRow = new nanogui::Widget(this);
    _rangeRow->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 0, 0));
    (new nanogui::Label(_rangeRow, "", "sans"))->setFixedWidth(20);
    _rangeColumn = new nanogui::Widget(_rangeRow);
    _rangeColumn->setLayout(
        new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Maximum, 0, kRangeSpacing));
    // Both boxes report the whole range on any edit, and so does the log checkbox.
    auto box = [this]() {
        auto* numbers = new NanoguiNumberBox(_rangeColumn);
        numbers->setEditable(true);
        numbers->setCursor(nanogui::Cursor::IBeam);
        numbers->setFontSize(14);
        numbers->setFixedSize({70, 20});
        numbers->setCallback([this](double) { reportRange(); });
        return numbers;
    };
    // Children from top to bottom: max box, four ticks, min box, making the six items of
    // kRangeItems.
    _maxBox = box();
    for (auto& tick : _ticks) {
        tick = new nanogui::Label(_rangeColumn, "", "sans", 14);
        tick->setFixedHeight(20);
    }
    _minBox = box();

    _colorbar = new NanoguiHColorbar(_rangeRow);
    // The default bar height is 5 × (20 + 31) = 255, the distance from the middle of the max box
    // to the middle of the min box.
    _colorbar->setBarSize({20, (kRangeItems - 1) * (kRangeItemHeight + kRangeSpacing)});
    _colorbar->orientation = NanoguiHColorbar::Vertical;
    _colorbar->setCallback([this](const std::string&, const Colormap&, const int& button, const float& position,
                                  const bool& upperHalf) { onBarClick(button, position, upperHalf); });
    _colorbar->motionCallback = [this](bool, float position) { onHover(position); };
    // A drag ends by setting the bound at the release point, unless the chooser is open.
    _colorbar->dragEndCallback = [this](bool upperHalf, float position) {
        if (!_chooserPopup || !_chooserPopup->visible())
            setBound(upperHalf, position);
    };
}

void NanoguiAdvancedRenderingControl::buildChooser()
{
    _chooserPopup = NanoguiAnchored::create(this);
    if (_chooserPopup == nullptr)
        return;
    _chooserHold = _chooserPopup;
    _chooserPopup->setSide(NanoguiAnchored::Right);
    _chooserPopup->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Middle, 3, 5));
    _chooserPopup->setVisible(false);
    new nanogui::Label(_chooserPopup, "Color selection", "sans-bold");
    _chooser = new NanoguiColorbarList(_chooserPopup);
    _chooser->setFixedHeight(250);
    _chooser->list()->setFixedHeight(150);
    // Colormaps are given to the chooser only here, on the first build, and only if a manager was
    // passed to init.
    if (_colormaps != nullptr)
        _chooser->init(_colormaps->colormaps());
    _chooser->colormapCallback = [this](const std::string& name, const Colormap&, const int&, const float&,
                                        const bool&) {
        if (_colormapCallback)
            _colormapCallback(name);
    };
    _chooser->colorCallback = [this](const unsigned char rgb[3]) {
        if (_colorCallback)
            _colorCallback(rgb);
    };
    _chooserPopup->setRelayout(true);
}

void NanoguiAdvancedRenderingControl::buildButtons()
{
    nanogui::Widget* actions = buttonRow(this);
    _resetButton = new nanogui::Button(actions, "", ENTYPO_ICON_BACK);
    _resetButton->setFixedSize({20, 16});
    _resetButton->setTooltip("Restore original configuration");
    _resetButton->setCallback([this] {
        logMessage(LogLevel::debug, kDebugSource, "Reset rendering configuration");
        if (_resetCallback)
            _resetCallback();
    });
    (new nanogui::Widget(actions))->setFixedSize({20, 16});
    _logCheckbox = new NanoguiCheckbox(actions, "log");
    _logCheckbox->setTooltip("Use a logarithmic scale");
    _logCheckbox->setFixedSize({42, 16});
    _logCheckbox->setCallback([this](bool) { reportRange(); });

    nanogui::Widget* filtering = buttonRow(this);
    new nanogui::Label(filtering, "Filtering", "sans-bold");
    _nearestButton = filteringButton(filtering, "N", "Nearest value");
    _bilinearButton = filteringButton(filtering, "B", "Bilinear interpolation");
    // Each button gets the pair as its group, so pushing one unpushes the other.
    _nearestButton->setButtonGroup({_nearestButton, _bilinearButton});
    _bilinearButton->setButtonGroup({_nearestButton, _bilinearButton});
    _nearestButton->setCallback([this] {
        if (_filteringCallback)
            _filteringCallback("nearest");
    });
    _bilinearButton->setCallback([this] {
        if (_filteringCallback)
            _filteringCallback("bilinear");
    });
}

bool NanoguiAdvancedRenderingControl::setRangeCallback(RangeCallback callback)
{
    _rangeCallback = std::move(callback);
    return true;
}

bool NanoguiAdvancedRenderingControl::setColormapCallback(ColormapCallback callback)
{
    _colormapCallback = std::move(callback);
    return true;
}

bool NanoguiAdvancedRenderingControl::setColorCallback(ColorCallback callback)
{
    _colorCallback = std::move(callback);
    return true;
}

bool NanoguiAdvancedRenderingControl::setResetCallback(ResetCallback callback)
{
    _resetCallback = std::move(callback);
    return true;
}

bool NanoguiAdvancedRenderingControl::setFilteringCallback(FilteringCallback callback)
{
    _filteringCallback = std::move(callback);
    return true;
}

bool NanoguiAdvancedRenderingControl::update(const RenderingCfg& cfg, const std::string& units)
{
    // The units are stored even before the panel is built, so refresh and draw have them later.
    _units = units;
    if (_rangeRow == nullptr)
        return false;

    // The stops are cleared first. Without a known colormap, the bar shows the single configured
    // colour and is not marked dirty.
    _colorbar->stops.clear();
    Colormap table;
    if (_colormaps != nullptr && _colormaps->getColormap(cfg.colormap, table)) {
        _colorbar->stops = std::move(table);
        _colorbar->dirty = true;
        _colorbar->name = cfg.colormap;
    } else {
        _colorbar->color = cfg.color;
        _colorbar->dirty = false;
    }
    // The wheel takes components from 0 to 1, so the 0 to 255 bytes are scaled.
    if (_chooser != nullptr)
        _chooser->wheel()->setColor(
            nanogui::Color(cfg.color.r / 255.f, cfg.color.g / 255.f, cfg.color.b / 255.f, 1.f));

    float delta = 0.f;
    if (cfg.logScale) {
        // A log scale needs 0 < min < max. Otherwise false is returned and the boxes, ticks and
        // buttons keep their old values, although the bar has already changed.
        if (!(cfg.min > 0.f && cfg.min < cfg.max)) {
            logMessage(LogLevel::debug, kSource, "Log scale can not be used with range [{}, {}]", cfg.min, cfg.max);
            return false;
        }
        // For example, with min 1 and max 100, delta = ln 100 ≈ 4.605 and factor = e^0.0921 − 1 ≈
        // 0.0965, so the min box steps by about 0.0965 and the max box by about 9.65.
        delta = static_cast<float>(std::log(double(cfg.max)) - std::log(double(cfg.min)));
        // A notch moves each bound by 2 % of the logarithmic range from
        // where it stands.
        const double factor = std::exp(0.02 * delta) - 1.0;
        _minBox->setScrollStep(cfg.min * factor);
        _maxBox->setScrollStep(cfg.max * factor);
    } else {
        delta = cfg.max - cfg.min;
        // On a linear scale each notch moves a bound by 2 % of the span, for example 0.2 for the
        // range [0, 10].
        _minBox->setScrollStep(0.02 * delta);
        _maxBox->setScrollStep(0.02 * delta);
    }
    // The ticks sit at fifths of the range; on a log scale, step is a fifth of delta in log units.
    const float step = 0.2f * delta;
    logMessage(LogLevel::debug, kDebugSource, " **** **** **** UPDATE DELTA: {} {} {} **** **** ****", delta, step,
               0.1f * step);

    _minBox->setValue(cfg.min);
    // k from 1 to 4 gives the ticks above min, and index 4 − k puts the highest (k = 4) at the
    // top, just under the max box. For example, linear [0, 10] gives ticks 8, 6, 4 and 2 from the
    // top, and log [1, 100] gives about 39.8, 15.8, 6.31 and 2.51.
    for (int k = 1; k <= 4; ++k) {
        const double value = cfg.logScale ? std::exp(std::log(double(cfg.min)) + k * double(step))
                                          : double(cfg.min) + k * double(step);
        // The trailing dash points at the bar, for example "8.000 -".
        _ticks[static_cast<size_t>(4 - k)]->setCaption(fmt::format("{:.3f} -", value));
    }
    _nearestButton->setPushed(cfg.interpolation == 0);
    _bilinearButton->setPushed(cfg.interpolation == 1);
    _maxBox->setValue(cfg.max);
    _logCheckbox->setChecked(cfg.logScale);
    return true;
}

bool NanoguiAdvancedRenderingControl::refresh(const RenderingCfg& cfg)
{
    // This is update with the units last given to it.
    const std::string units = _units;
    return update(cfg, units);
}

bool NanoguiAdvancedRenderingControl::setVisible(bool visible)
{
    // The chooser is hidden together with the panel, but showing the panel does not reopen it.
    if (!visible && _chooserPopup)
        _chooserPopup->setVisible(false);
    return NanoguiComponent::setVisible(visible);
}

bool NanoguiAdvancedRenderingControl::setFixedSize(int width, int height)
{
    // The two button rows keep 43 pixels, and the range row takes the rest of the height.
    const int rowHeight = height - kButtonRowsHeight;
    if (_rangeRow != nullptr)
        _rangeRow->setFixedSize({width, rowHeight});
    if (_rangeColumn != nullptr) {
        // The bar runs from the middle of the top box to the middle of the
        // bottom one, the ticks at its fifths; a shortened column is only as
        // tall as its items, so that it stays centred with the bar.
        const int spacing =
            std::clamp((rowHeight - kRangeItems * kRangeItemHeight) / (kRangeItems - 1), 0, kRangeSpacing);
        // For example, height 243 gives rowHeight 200, spacing (200 − 120) / 5 = 16, items 120 +
        // 80 = 200 and a bar of 5 × 36 = 180. At rowHeight 275 or more the spacing caps at 31 and
        // the column takes the full row. Below 120 the spacing is 0 and the column keeps its 120
        // pixels of items.
        const int items = kRangeItems * kRangeItemHeight + (kRangeItems - 1) * spacing;
        // Subtracting 42 leaves room for the 20-wide units label and the 20-wide bar beside the
        // column.
        _rangeColumn->setFixedSize({width - 42, spacing < kRangeSpacing ? items : rowHeight});
        if (auto* column = dynamic_cast<nanogui::BoxLayout*>(_rangeColumn->layout()))
            column->setSpacing(spacing);
        if (_colorbar != nullptr)
            _colorbar->setBarSize({20, (kRangeItems - 1) * (kRangeItemHeight + spacing)});
    }
    logMessage(LogLevel::debug, kSource, "setSize: {} {} {} {}", width, rowHeight, width - 42, rowHeight);
    return NanoguiComponent::setFixedSize(width, height);
}

bool NanoguiAdvancedRenderingControl::scrollEvent(const nanogui::Vector2i& p, const nanogui::Vector2f& rel)
{
    // After the scroll is offered, it is always reported as taken, so it never goes on past this
    // panel.
    WidgetTree::offerScroll(*this, p, rel);
    return true;
}

void NanoguiAdvancedRenderingControl::reportRange()
{
    if (_rangeCallback)
        _rangeCallback(static_cast<float>(_minBox->value()), static_cast<float>(_maxBox->value()),
                       _logCheckbox->checked());
}

// Maps a fraction f along the bar (0 at the min end, 1 at the max end) to a value, linearly or
// geometrically between the box values. For example, on a log scale with min 1, max 100 and f 0.5,
// the value is e^(ln 100 / 2) = 10.
bool NanoguiAdvancedRenderingControl::valueAt(float f, float& value) const
{
    const double min = _minBox->value();
    const double max = _maxBox->value();
    if (!_logCheckbox->checked()) {
        value = static_cast<float>(min + (max - min) * f);
        return true;
    }
    // Only a bound that is not positive fails here; unlike update, min equal to or above max
    // passes.
    if (min <= 0.0 || max <= 0.0) {
        logMessage(LogLevel::error, kPaletteSource, "Invalid scale: log scale can not be used with negative values");
        return false;
    }
    const auto v = static_cast<float>(std::exp(std::log(min) + (std::log(max) - std::log(min)) * f));
    // Not a number fails the comparison too.
    value = v >= kSmallestLogValue ? v : kSmallestLogValue;
    return true;
}

void NanoguiAdvancedRenderingControl::onHover(float f)
{
    // Hovering is ignored while the chooser is open, and draw then shows no marker either.
    if (_chooserPopup && _chooserPopup->visible())
        return;
    float value = 0.f;
    if (!valueAt(f, value))
        return;
    _hoverText = fmt::format("{:.3f}", value);
    const int height = _colorbar->height();
    // This is the number of pixels from the bar's top to the hovered point, where f 1 is the top.
    // For example, f 0.25 on a 255-high bar gives 191.
    const int below = std::clamp(static_cast<int>((1.f - f) * static_cast<float>(height)), 0, height);
    // The value is stored relative to the panel's top, clamped at 0, and draw adds the panel's y.
    _hoverY = static_cast<uint16_t>(
        std::max(0, _colorbar->absolutePosition().y() - absolutePosition().y() + below));
}

void NanoguiAdvancedRenderingControl::onBarClick(int button, float f, bool upperHalf)
{
    // While the chooser is open, any click on the bar only closes it.
    if (_chooserPopup && _chooserPopup->visible()) {
        _chooserPopup->setVisible(false);
        return;
    }
    // Any button other than the right one sets a bound; only the right button opens the chooser.
    if (button != GLFW_MOUSE_BUTTON_RIGHT) {
        setBound(upperHalf, f);
        return;
    }
    logMessage(LogLevel::debug, kPaletteSource, "Toggle colormaps list");
    if (_chooserPopup) {
        _chooserPopup->setVisible(true);
        _chooserPopup->setRelayout(true);
    }
}

void NanoguiAdvancedRenderingControl::setBound(bool upperHalf, float f)
{
    float value = 0.f;
    // The upper half of the bar sets max and keeps min; the lower half sets min and keeps max.
    if (_rangeCallback && valueAt(f, value)) {
        const bool logScale = _logCheckbox->checked();
        if (upperHalf)
            _rangeCallback(static_cast<float>(_minBox->value()), value, logScale);
        else
            _rangeCallback(value, static_cast<float>(_maxBox->value()), logScale);
    }
    // The drag mark " *" set by draw is cleared whether or not a bound was reported.
    _minBox->setUnits("");
    _maxBox->setUnits("");
}

void NanoguiAdvancedRenderingControl::draw(NVGcontext* ctx)
{
    if (!mVisible)
        return;
    // Layout runs on the first draw after a placement asked for it, since it needs the context to
    // measure text.
    if (layoutPending) {
        performLayout(ctx);
        layoutPending = false;
    }
    const float x = static_cast<float>(mPos.x());
    const float y = static_cast<float>(mPos.y());
    const float w = static_cast<float>(mSize.x());
    const float h = static_cast<float>(mSize.y());
    nvgBeginPath(ctx);
    // A dark translucent background inset one pixel at the left, top and right, then a darker
    // 24-wide strip at the left behind the units caption.
    nvgRect(ctx, x + 1, y + 1, w - 2, h - 1);
    nvgFillColor(ctx, nanogui::Color(50, 50, 50, 170));
    nvgFill(ctx);
    nvgBeginPath(ctx);
    nvgRect(ctx, x + 1, y + 1, 24, h - 1);
    nvgFillColor(ctx, nanogui::Color(50, 50, 50, 128));
    nvgFill(ctx);

    // Without a colorbar, because init never ran, only the children are drawn.
    if (_colorbar == nullptr) {
        nanogui::Widget::draw(ctx);
        return;
    }
    const bool chooserOpen = _chooserPopup && _chooserPopup->visible();
    // The bound being dragged is marked until the release sets it.
    if (!chooserOpen && _colorbar->dragging())
        (_colorbar->upperHalf() ? _maxBox : _minBox)->setUnits(" *");

    nanogui::Widget::draw(ctx);

    nvgSave(ctx);
    // The origin moves to the bottom of the left strip and turns a quarter anticlockwise, so the
    // text runs upward from 23 pixels above the panel's foot.
    nvgTranslate(ctx, x + 10, y + h);
    nvgRotate(ctx, static_cast<float>(-std::numbers::pi / 2));
    nvgFontFace(ctx, "sans");
    nvgFontSize(ctx, 14);
    nvgFillColor(ctx, nanogui::Color(255, 255, 255, 255));
    nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
    // The caption is fitted to the panel height minus that 23-pixel start and 4 pixels more.
    _shownUnits = fitted(ctx, _units, h - 23.f - 4.f);
    nvgText(ctx, 23, 0, _shownUnits.c_str(), nullptr);
    nvgRestore(ctx);

    // The marker shows only while the bar is hovered or dragged and the chooser is closed.
    if (chooserOpen || !(_colorbar->hovered() || _colorbar->dragging()))
        return;
    const float yh = y + _hoverY;
    const float bx = static_cast<float>(_colorbar->absolutePosition().x());
    const float bw = static_cast<float>(_colorbar->width());
    nvgBeginPath(ctx);
    // Short ticks reach 3 pixels either side of the bar's left and right edges at the hovered
    // height.
    nvgMoveTo(ctx, bx - 3, yh);
    nvgLineTo(ctx, bx + 3, yh);
    nvgMoveTo(ctx, bx + bw - 3, yh);
    nvgLineTo(ctx, bx + bw + 3, yh);
    nvgStrokeColor(ctx, nanogui::Color(0, 0, 0, 200));
    nvgStroke(ctx);

    nvgFontFace(ctx, "sans-bold");
    nvgFontSize(ctx, 14);
    const float tw = nvgTextBounds(ctx, 0, 0, _hoverText.c_str(), nullptr, nullptr);
    // The label is a flag to the left of the bar with a point toward the right, placed 16 pixels
    // plus the text's width before the bar's left edge.
    const float left = bx - 16 - tw;
    nvgBeginPath(ctx);
    nvgMoveTo(ctx, left - 8, yh - 8);
    nvgLineTo(ctx, left + tw + 4, yh - 8);
    nvgLineTo(ctx, left + tw + 12, yh);
    nvgLineTo(ctx, left + tw + 4, yh + 8);
    nvgLineTo(ctx, left - 8, yh + 8);
    nvgClosePath(ctx);
    nvgFillColor(ctx, nanogui::Color(235, 235, 235, 200));
    nvgFill(ctx);
    // A red outline while dragging marks the bound that the release will set.
    if (_colorbar->dragging()) {
        nvgStrokeColor(ctx, nanogui::Color(255, 50, 30, 230));
        nvgStroke(ctx);
    }
    nvgFillColor(ctx, nanogui::Color(30, 30, 30, 255));
    nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
    nvgText(ctx, left - 2, yh, _hoverText.c_str(), nullptr);
}

} // namespace Vorlanex
