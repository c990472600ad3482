/*
 * Stacks a colour wheel over a list of colour bars. The wheel's colour goes to colorCallback as
 * three bytes. Each table given to init becomes a horizontal bar whose clicks forward the name,
 * stops, button, position and half to colormapCallback.
 */
#include "ui/widgets/NanoguiColorbarList.h"

#include "ui/widgets/NanoguiList.h"
#include "ui/widgets/NanoguiSortedList.h"

#include <nanogui/layout.h>

namespace Vorlanex {

namespace {

unsigned char toByte(float channel)
{
    // The wheel keeps its colour within [0, 1]; anything else is clamped.
    const float scaled = channel * 255.f;
    // E.g. 0.5 scales to 127.5 and truncates to 127; -0.2 gives 0 and 1.3 gives 255.
    return static_cast<unsigned char>(scaled < 0.f ? 0.f : (scaled > 255.f ? 255.f : scaled));
}

} // namespace

NanoguiColorbarList::NanoguiColorbarList(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Middle, 0, 0));
    _wheel = new nanogui::ColorWheel(this, nanogui::Color(1.f, 0.f, 0.f, 1.f));
    _wheel->setFixedSize({100, 100});
    _wheel->setCallback([this](const nanogui::Color& colour) {
        if (!colorCallback)
            return;
        // The array lives only for this call, so colorCallback must copy any bytes it keeps.
        const unsigned char rgb[3] = {toByte(colour.r()), toByte(colour.g()), toByte(colour.b())};
        colorCallback(rgb);
    });
    _list = new NanoguiList(this);
    _list->setFixedWidth(130);
    _list->sortedList()->setLayout(
        new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Middle, 0, 3));
}

void NanoguiColorbarList::init(const std::map<std::string, Colormap>& colormaps)
{
    // Bars are created in the map's key order, and each call appends to the ones already there.
    for (const auto& [name, table] : colormaps) {
        auto* bar = new NanoguiHColorbar(_list->sortedList());
        bar->setBarSize({100, 20});
        bar->orientation = NanoguiHColorbar::Horizontal;
        bar->name = name;
        bar->stops = table;
        bar->setTooltip(name);
        bar->setCallback([this](const std::string& clicked, const Colormap& stops, const int& button,
                                const float& position, const bool& upperHalf) {
            if (colormapCallback)
                colormapCallback(clicked, stops, button, position, upperHalf);
        });
    }
}

} // namespace Vorlanex
