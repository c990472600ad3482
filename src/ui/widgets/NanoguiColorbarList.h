#pragma once

#include "data/Colormap.h"
#include "ui/widgets/NanoguiHColorbar.h"

#include <GL/glew.h>

#include <nanogui/colorwheel.h>
#include <nanogui/widget.h>

#include <functional>
#include <map>
#include <string>

namespace Vorlanex {

class NanoguiList;

// The colormap chooser: a colour wheel above a scrolling list of one bar
// per colormap.
class NanoguiColorbarList : public virtual nanogui::Widget {
public:
    using ColorCallback = std::function<void(const unsigned char rgb[3])>;

    explicit NanoguiColorbarList(nanogui::Widget* parent);

    // One bar per colormap, in the map's (name) order.
    void init(const std::map<std::string, Colormap>& colormaps);

    NanoguiList* list() const { return _list; }
    nanogui::ColorWheel* wheel() const { return _wheel; }

    // A bar of the list was clicked: its click, the colormap's name first.
    NanoguiHColorbar::Callback colormapCallback;
    // The wheel's colour changed.
    ColorCallback colorCallback;

private:
    NanoguiList* _list;
    nanogui::ColorWheel* _wheel;
};

} // namespace Vorlanex
