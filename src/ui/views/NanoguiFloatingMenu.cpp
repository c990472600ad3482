/*
 * Builds the title bar and close cross of a draggable floating window, and sends both the cross
 * and Escape to the owner's close callback, which decides what closing means. buildPane must run
 * before onKey can be reached, since it creates the pane that onKey queries.
 */
#include "ui/views/NanoguiFloatingMenu.h"

#include "ui/widgets/NanoguiDraggablePane.h"

#include <GLFW/glfw3.h>
#include <nanogui/entypo.h>
#include <nanogui/layout.h>

namespace Vorlanex {

namespace {
constexpr int kTitleBarHeight = 20;
} // namespace

void NanoguiFloatingMenu::buildPane(nanogui::Widget* parent, const std::string& caption)
{
    pane = new NanoguiDraggablePane(parent);
    pane->setHeaderHeight(kTitleBarHeight);

    auto* bar = new nanogui::Widget(pane);
    bar->setFixedSize({360, kTitleBarHeight});
    bar->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 2, 0));
    title = new nanogui::Label(bar, caption, "sans-bold");
    title->setFixedWidth(340);
    closeButton = new nanogui::Button(bar, "", ENTYPO_ICON_CROSS);
    closeButton->setFixedSize({16, 16});
    // The callback is looked up at click time, so the owner may install it after buildPane has
    // run.
    closeButton->setCallback([this] {
        if (closeCallback)
            closeCallback();
    });

    pane->setKeyCallback([this](int key, int, int action, int) { return onKey(key, action); });
}

bool NanoguiFloatingMenu::onKey(int key, int action)
{
    // A hidden window keeps the focus of a click on its cross: Escape then
    // belongs to whatever is on screen.
    if (key != GLFW_KEY_ESCAPE || (action != GLFW_PRESS && action != GLFW_REPEAT) || !closeCallback ||
        !pane->visible())
        return false;
    closeCallback();
    return true;
}

} // namespace Vorlanex
