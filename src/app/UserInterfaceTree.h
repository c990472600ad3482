#pragma once

#include "ui/views/NanoguiContextualMenu.h"
#include "ui/views/NanoguiHelpMenu.h"
#include "ui/views/NanoguiRenderingMenu.h"

#include <memory>

namespace nanogui {
class Button;
class Widget;
} // namespace nanogui

namespace Vorlanex {

class NanoguiAdvancedRenderingControl;
class NanoguiCameraControl;
class NanoguiCollectionsControl;
class NanoguiCornerAnchor;
class NanoguiExtractionDialog;
class NanoguiGranuleShowcase;
class NanoguiMainMenu;
class NanoguiNotice;
class NanoguiSideMenu;
class NanoguiSourcesControl;
class NanoguiTimeline;

// The views of the user interface and the widgets the application reaches,
// built on the screen in the order they are drawn. The screen owns every
// widget; the tree only points at them.
class UserInterfaceTree {
public:
    // The side menu's width, and the timeline's default height, which the
    // side menu leaves free below it.
    static constexpr int sideMenuWidth = 320;
    static constexpr int timelineHeight = 136;

    UserInterfaceTree() = default;
    ~UserInterfaceTree();
    UserInterfaceTree(const UserInterfaceTree&) = delete;
    UserInterfaceTree& operator=(const UserInterfaceTree&) = delete;

    // Builds every view under the screen, once.
    void build(nanogui::Widget* screen);

    nanogui::Widget* screen = nullptr;
    // The floating pane of the rendering list.
    NanoguiRenderingMenu renderingMenu;
    NanoguiAdvancedRenderingControl* palette = nullptr;
    NanoguiTimeline* timeline = nullptr;
    NanoguiSideMenu* sideMenu = nullptr;
    NanoguiCornerAnchor* cornerAnchor = nullptr;
    NanoguiMainMenu* mainMenu = nullptr;
    nanogui::Button* catalogueButton = nullptr;
    nanogui::Button* helpButton = nullptr;
    nanogui::Button* sourcesButton = nullptr;
    NanoguiGranuleShowcase* granuleShowcase = nullptr;
    NanoguiExtractionDialog* extractionDialog = nullptr;
    NanoguiSourcesControl* sourcesPanel = nullptr;
    NanoguiCollectionsControl* cataloguePanel = nullptr;
    // The floating window of a picked object, with its three dialogs.
    NanoguiContextualMenu contextualMenu;
    NanoguiHelpMenu helpMenu;
    // The help menu's floating window.
    nanogui::Widget* helpWindow = nullptr;
    NanoguiCameraControl* cameraPanel = nullptr;
    // Why a shape the user finished was dropped; hidden by the next click.
    NanoguiNotice* notice = nullptr;

    // True while the user edits a polygon or a polyline on the globe.
    bool shapeEdition = false;

private:
    void buildSideMenu();
    void buildMenus();
};

} // namespace Vorlanex
