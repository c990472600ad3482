/*
 * Builds the Settings window on the renderer's screen: a row of two radio tabs above a content
 * area holding the General and Layout panels, only one of them visible at a time. Each tab's
 * callback goes through show, which hides the current panel, shows the chosen one, lays the screen
 * out again and then calls panelShownCallback. The window's draw first covers what lies beneath it
 * with the theme's unfocused fill.
 */
#include "ui/NanoguiSettings.h"

#include "ui/NanoguiGeneralSettings.h"
#include "ui/NanoguiLayoutSettings.h"
#include "ui/NanoguiRenderer.h"
#include "ui/widgets/WidgetTree.h"

#include <nanogui/button.h>
#include <nanogui/layout.h>
#include <nanogui/theme.h>
#include <nanogui/window.h>

#include <string>

namespace Vorlanex {

namespace {

using nanogui::Alignment;
using nanogui::Orientation;

// The theme's window is all but opaque: over another panel, the few per cent
// left would show that panel's text through its own.
class SettingsWindow : public nanogui::Window {
public:
    using nanogui::Window::Window;

    void draw(NVGcontext* ctx) override
    {
        // The theme's unfocused window fill goes in before the window draws itself, so the panels
        // named by hideSiblingsBelow do not show through its own fill.
        WidgetTree::hideSiblingsBelow(ctx, *this, mTheme->mWindowFillUnfocused);
        nanogui::Window::draw(ctx);
    }
};

nanogui::Button* tab(nanogui::Widget* row, const std::string& caption)
{
    auto* button = new nanogui::Button(row, caption);
    // The radio flag with no explicit group makes nanogui unpush the other radio buttons sharing
    // this row, so the two tabs exclude each other.
    button->setFlags(nanogui::Button::RadioButton);
    button->setFixedSize({100, 24});
    button->setFontSize(18);
    return button;
}

} // namespace

bool NanoguiSettings::init(IRenderer& renderer)
{
    auto* screen = dynamic_cast<NanoguiRenderer*>(&renderer);
    if (screen == nullptr)
        return false;
    _renderer = screen;

    _window = new SettingsWindow(screen, "Settings");
    _window->setLayout(new nanogui::BoxLayout(Orientation::Vertical, Alignment::Minimum, 3, 1));

    auto* tabs = new nanogui::Widget(_window);
    tabs->setLayout(new nanogui::BoxLayout(Orientation::Horizontal, Alignment::Minimum, 3, 1));
    _generalTab = tab(tabs, "General");
    _layoutTab = tab(tabs, "Layout");

    auto* content = new nanogui::Widget(_window);
    content->setLayout(new nanogui::BoxLayout(Orientation::Vertical, Alignment::Middle, 0, 0));
    _general = new NanoguiGeneralSettings(content);
    _layout = new NanoguiLayoutSettings(content);

    _layout->setVisible(false);
    // This is the state that show relies on: _currentPanel must be set before any tab callback,
    // since show hides it first.
    _generalTab->setPushed(true);
    _currentPanel = _general;
    _general->setVisible(true);

    _generalTab->setCallback([this] { show(_general); });
    _layoutTab->setCallback([this] { show(_layout); });

    screen->centerWindow(_window);
    return true;
}

void NanoguiSettings::show(nanogui::Widget* panel)
{
    _currentPanel->setVisible(false);
    _currentPanel = panel;
    _currentPanel->setVisible(true);
    // The screen is laid out again so the window takes the size of the newly shown panel before
    // panelShownCallback moves it.
    _renderer->performLayout();
    if (panelShownCallback)
        panelShownCallback();
}

bool NanoguiSettings::setVisible(bool visible)
{
    if (_window == nullptr)
        return false;
    _window->setVisible(visible);
    return true;
}

bool NanoguiSettings::visible()
{
    return _window != nullptr && _window->visible();
}

} // namespace Vorlanex
