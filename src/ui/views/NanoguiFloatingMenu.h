#pragma once

#include <GL/glew.h>

#include <nanogui/button.h>
#include <nanogui/label.h>
#include <nanogui/widget.h>

#include <functional>
#include <string>

namespace Vorlanex {

class NanoguiDraggablePane;

// A small floating window dragged by its title bar, closed by the bar's
// cross or the Escape key; both only report through closeCallback, and the
// owner hides the window. The widgets belong to the widget tree.
class NanoguiFloatingMenu {
public:
    virtual ~NanoguiFloatingMenu() = default;

    NanoguiDraggablePane* pane = nullptr;
    nanogui::Label* title = nullptr;
    nanogui::Button* closeButton = nullptr;
    std::function<void()> closeCallback;

protected:
    // Builds the pane under the parent with its title bar.
    void buildPane(nanogui::Widget* parent, const std::string& caption);
    // Escape, pressed or repeated, while a close callback is installed.
    bool onKey(int key, int action);
};

} // namespace Vorlanex
