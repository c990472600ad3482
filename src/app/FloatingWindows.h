#pragma once

#include <GL/glew.h>

#include <nanogui/widget.h>

namespace Vorlanex {

class NanoguiSettings;
class UserInterfaceTree;

// The windows that float over the panels: the help, the picked object's and
// the settings window. Each goes in the part of the screen that the side
// menu and the timeline leave free, where it fits; the help window is
// fitted to it and scrolls its content. A window that cannot fit stays on
// the screen and covers as little as it can.
class FloatingWindows {
public:
    FloatingWindows(UserInterfaceTree& tree, NanoguiSettings& settings) : _tree(tree), _settings(settings) {}

    // Sizes the help window to the free area, as far as its content needs;
    // any other window keeps its size.
    void fit(nanogui::Widget& window) const;
    // Fits the window, then moves it into the free area from where it is.
    void keep(nanogui::Widget& window) const;
    // Keeps every shown floating window, after the window's size or the side
    // menu's side changed.
    void keepAll() const;

private:
    UserInterfaceTree& _tree;
    NanoguiSettings& _settings;
};

} // namespace Vorlanex
