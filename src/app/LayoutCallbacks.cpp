#include "app/LayoutCallbacks.h"

#include "app/FloatingWindows.h"
#include "app/FreeArea.h"
#include "app/UserInterfaceAssembly.h"
#include "app/UserInterfaceTree.h"
#include "runtime/IStateStore.h"
#include "runtime/Log.h"
#include "ui/NanoguiUI.h"
#include "ui/views/NanoguiTimeline.h"
#include "ui/widgets/NanoguiCornerAnchor.h"
#include "ui/widgets/NanoguiDraggablePane.h"
#include "ui/widgets/NanoguiMainMenu.h"
#include "ui/widgets/NanoguiSideMenu.h"
#include "ui/widgets/WidgetTree.h"

#include <nanogui/button.h>

#include <cmath>

namespace Vorlanex {

namespace {
const std::string kSource{"Main"};

bool onTheLeft(uint8_t corner)
{
    return corner == NanoguiCornerAnchor::TopLeft || corner == NanoguiCornerAnchor::BottomLeft;
}
} // namespace

void LayoutCallbacks::onCatalogueVariablesAdded()
{
    _tree.sideMenu->setRelayout(true);
}

void LayoutCallbacks::onHelpMenuClosed()
{
    if (_tree.helpWindow != nullptr)
        _tree.helpWindow->setVisible(false);
}

void LayoutCallbacks::onShowcaseMonthPicked(uint16_t year, uint8_t month)
{
    logMessage(LogLevel::debug, kSource, "month callback from granule showcase");
    _tree.timeline->calendarMonthChange(year, month);
}

void LayoutCallbacks::onShowcaseYearPicked(uint16_t year)
{
    logMessage(LogLevel::debug, kSource, "year callback from granule showcase");
    _tree.timeline->calendarYearChange(year);
}

bool LayoutCallbacks::onSaveLayout()
{
    return saveLayout(_stateStore, _state);
}

void LayoutCallbacks::fitSideMenu(int height)
{
    const nanogui::Vector2i size{UserInterfaceTree::sideMenuWidth, height};
    _tree.sideMenu->setFixedSize(size);
    _tree.sideMenu->setSize(size);
    _tree.mainMenu->reflow();
    _tree.sideMenu->setRelayout(true);
}

void LayoutCallbacks::onComponentResized(const std::string& name, int width, int height)
{
    logMessage(LogLevel::debug, kSource, "Component resized: {} {}x{}", name, width, height);
    if (name != "Timeline")
        return;
    const int screenHeight = _ui.renderer.height();
    logMessage(LogLevel::debug, kSource, "Menu should be resized: {} - {}", screenHeight, height);
    fitSideMenu(screenHeight - height);
}

void LayoutCallbacks::onWindowResized(int /*width*/, int /*height*/)
{
    // The event carries the framebuffer's size; widgets are placed in screen
    // pixels, which differ on a screen with a pixel ratio above 1.
    const int height = _ui.renderer.height();
    _tree.cornerAnchor->updatePosition();
    fitSideMenu(height - _tree.timeline->fixedHeight());
    if (_ui.componentResizedCallback)
        _ui.componentResizedCallback("Timeline", _tree.timeline->fixedWidth(), _tree.timeline->fixedHeight());
    _floating.keepAll();
}

void LayoutCallbacks::onSideMenuMoved(uint8_t previousCorner)
{
    // The "Display data" pane keeps its place in the free area: it crosses
    // with it to the other side, then stays clear of the menu.
    if (NanoguiDraggablePane* pane = _tree.renderingMenu.pane(); pane != nullptr) {
        nanogui::Vector2i at = pane->position();
        const bool left = onTheLeft(_tree.cornerAnchor->corner());
        if (left != onTheLeft(previousCorner))
            at.x() += left ? UserInterfaceTree::sideMenuWidth : -UserInterfaceTree::sideMenuWidth;
        pane->setPosition(FreeArea::of(_tree, true).place(at, pane->size()));
    }
    // The palette and the camera bar by their blueprints, which keep them clear.
    _ui.placeComponents();
    _floating.keepAll();
}

void LayoutCallbacks::onShowCatalogue()
{
    if (!_tree.sideMenu->visible())
        _tree.sideMenu->setVisible(true);
    nanogui::Widget* catalogue = _tree.mainMenu->cataloguePanel;
    if (catalogue == nullptr || catalogue->visible())
        return;
    catalogue->setVisible(true);
    // The button shows the panel's state; pushing it here is not a user's toggle.
    _tree.catalogueButton->setPushed(true);
    _tree.mainMenu->reflow();
}

void LayoutCallbacks::onCatalogueToggled(bool pushed)
{
    if (_tree.mainMenu->cataloguePanel != nullptr)
        _tree.mainMenu->cataloguePanel->setVisible(pushed);
    _tree.catalogueButton->setPushed(pushed);
    _tree.mainMenu->reflow();
}

void LayoutCallbacks::onSourcesToggled(bool pushed)
{
    if (_tree.mainMenu->sourcesPanel != nullptr)
        _tree.mainMenu->sourcesPanel->setVisible(pushed);
    _tree.sourcesButton->setPushed(pushed);
    _tree.mainMenu->reflow();
    _tree.sideMenu->setRelayout(true);
}

void LayoutCallbacks::onHelpPressed()
{
    nanogui::Widget* help = _tree.helpWindow;
    if (help == nullptr)
        return;
    if (help->visible()) {
        help->setVisible(false);
        return;
    }
    // In the middle of the screen, or as near as the free area allows, and
    // above every panel.
    _floating.fit(*help);
    const nanogui::Vector2i screen = _ui.renderer.size();
    help->setPosition({static_cast<int>(std::floor((screen.x() - help->width()) * 0.5)),
                       static_cast<int>(std::floor((screen.y() - help->height()) * 0.5))});
    _floating.keep(*help);
    help->setVisible(true);
    WidgetTree::raise(*help);
    help->requestFocus();
}

} // namespace Vorlanex
