#include "ui/NanoguiBlueprintLiveedit.h"

#include "ui/IComponent.h"
#include "ui/NanoguiBlueprint.h"

#include <nanogui/button.h>
#include <nanogui/label.h>
#include <nanogui/layout.h>

#include <fmt/format.h>

#include <string>

namespace Vorlanex {

namespace {

using nanogui::Alignment;
using nanogui::Orientation;

nanogui::Button* radio(nanogui::Widget* parent, const std::string& caption, int width, bool pushed)
{
    auto* button = new nanogui::Button(parent, caption);
    button->setFlags(nanogui::Button::RadioButton);
    button->setFontSize(14);
    button->setFixedSize({width, 20});
    button->setPushed(pushed);
    return button;
}

std::vector<nanogui::Button*> pair(nanogui::Widget* parent, const std::string& first, int firstWidth,
                                   const std::string& second, int secondWidth)
{
    std::vector<nanogui::Button*> buttons{radio(parent, first, firstWidth, true),
                                          radio(parent, second, secondWidth, false)};
    for (auto* button : buttons)
        button->setButtonGroup(buttons);
    return buttons;
}

void label(nanogui::Widget* parent, const std::string& caption)
{
    new nanogui::Label(parent, caption, "sans");
}

// A share of the parent length in whole per cent, truncated; a parent of no
// size (a minimised window) gives 0 rather than a division by zero.
int perCent(int value, int parentLength)
{
    return parentLength != 0 ? static_cast<int>(static_cast<long long>(value) * 100 / parentLength) : 0;
}

std::string length(int value, int parentLength, bool pixels)
{
    return pixels ? fmt::format("{}px", value) : fmt::format("{}%", perCent(value, parentLength));
}

// An offset from the near side, or from the far side ("-" and the gap
// between the far edges). A frame past the far edge has no single far-side
// term; the far edge plus the overshoot says the same.
std::string offset(int position, int size, int parentLength, bool pixels, bool nearSide)
{
    if (nearSide)
        return length(position, parentLength, pixels);
    int gap = parentLength - (size + position);
    if (gap >= 0)
        return fmt::format("-{}", length(gap, parentLength, pixels));
    int overshoot = pixels ? -gap : perCent(-gap, parentLength);
    const char* flush = pixels ? "-0px" : "-0%";
    return overshoot == 0 ? std::string(flush) : fmt::format("{} + {}", flush, length(-gap, parentLength, pixels));
}

} // namespace

NanoguiBlueprintLiveedit::NanoguiBlueprintLiveedit(nanogui::Widget* parent, NanoguiBlueprint* blueprint)
    : nanogui::Widget(parent), _blueprint(blueprint)
{
    setLayout(new nanogui::BoxLayout(Orientation::Vertical, Alignment::Middle, 0, 10));

    auto* intro = new nanogui::Widget(this);
    intro->setLayout(new nanogui::BoxLayout(Orientation::Vertical, Alignment::Middle, 0, 0));
    label(intro, "Choose how live edit");
    label(intro, "results will be converted");

    auto* grid = new nanogui::Widget(this);
    auto* gridLayout = new nanogui::GridLayout(Orientation::Horizontal, 5, Alignment::Middle, 0, 2);
    gridLayout->setSpacing(2);
    grid->setLayout(gridLayout);

    label(grid, "Width");
    widthUnit = pair(grid, "px", 20, "%", 20);
    label(grid, "");
    label(grid, "");
    label(grid, "Height");
    heightUnit = pair(grid, "px", 20, "%", 20);
    label(grid, "");
    label(grid, "");
    label(grid, "H offset");
    xUnit = pair(grid, "px", 20, "%", 20);
    xSide = pair(grid, "left", 25, "right", 40);
    label(grid, "V offset");
    yUnit = pair(grid, "px", 20, "%", 20);
    ySide = pair(grid, "top", 25, "bottom", 40);
}

void NanoguiBlueprintLiveedit::convert(std::string& x, std::string& y, std::string& width,
                                       std::string& height) const
{
    nanogui::Vector2i position = _blueprint->position();
    nanogui::Vector2i size = _blueprint->size();
    // The frame holds the component's extra size, which placement adds to
    // the texts again: the texts keep the component's own share, and a
    // far-side offset is measured from the edge that share places.
    if (IComponent* component = _blueprint->component()) {
        size.x() -= component->extraWidth();
        size.y() -= component->extraHeight();
    }
    const nanogui::Widget* parent = _blueprint->parent();
    int parentWidth = parent != nullptr ? parent->width() : 0;
    int parentHeight = parent != nullptr ? parent->height() : 0;
    width = length(size.x(), parentWidth, widthUnit[0]->pushed());
    height = length(size.y(), parentHeight, heightUnit[0]->pushed());
    x = offset(position.x(), size.x(), parentWidth, xUnit[0]->pushed(), xSide[0]->pushed());
    y = offset(position.y(), size.y(), parentHeight, yUnit[0]->pushed(), ySide[0]->pushed());
}

} // namespace Vorlanex
