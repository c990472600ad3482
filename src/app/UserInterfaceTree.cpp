/*
 * Builds the viewer's widgets under one root and keeps typed pointers to them. build sets screen
 * first, which the helpers rely on: the side menu with its main menu panels and strip buttons,
 * then the contextual and help panes. Every widget is created with its parent, and each panel the
 * application shows on demand starts hidden.
 */
#include "app/UserInterfaceTree.h"

#include "ui/views/NanoguiAdvancedRenderingControl.h"
#include "ui/views/NanoguiCameraControl.h"
#include "ui/views/NanoguiCollectionsControl.h"
#include "ui/views/NanoguiExtractionDialog.h"
#include "ui/views/NanoguiGranuleDialog.h"
#include "ui/views/NanoguiGranuleShowcase.h"
#include "ui/views/NanoguiPolygonDialog.h"
#include "ui/views/NanoguiPolylineDialog.h"
#include "ui/views/NanoguiSourcesControl.h"
#include "ui/views/NanoguiTimeline.h"
#include "ui/widgets/NanoguiDraggablePane.h"
#include "ui/widgets/NanoguiCornerAnchor.h"
#include "ui/widgets/NanoguiMainMenu.h"
#include "ui/widgets/NanoguiNotice.h"
#include "ui/widgets/NanoguiSideMenu.h"

#include <nanogui/button.h>
#include <nanogui/entypo.h>
#include <nanogui/label.h>
#include <nanogui/layout.h>

namespace Vorlanex {

namespace {

constexpr int kCatalogueIcon = 0xF17A;
constexpr int kHelpIcon = 0xF1C2;
constexpr int kSourcesIcon = ENTYPO_ICON_ADD_TO_LIST;

// The button is created with the strip as its nanogui parent, which holds and lays it out; only
// its flags, font size and height are set here.
nanogui::Button* stripButton(nanogui::Widget* strip, const std::string& caption, int icon, int flags)
{
    auto* button = new nanogui::Button(strip, caption, icon);
    button->setFlags(flags);
    button->setFontSize(16);
    button->setFixedHeight(26);
    return button;
}

} // namespace

UserInterfaceTree::~UserInterfaceTree() = default;

void UserInterfaceTree::build(nanogui::Widget* root)
{
    // A second call, or a null root, does nothing, so the views are never built twice over one
    // screen.
    if (screen != nullptr || root == nullptr)
        return;
    screen = root;
    renderingMenu.init(screen);
    palette = new NanoguiAdvancedRenderingControl(screen);
    timeline = new NanoguiTimeline(screen);
    buildSideMenu();
    buildMenus();
    // The camera panel and the notice are made after the menus, so in drawing order they come over
    // them.
    cameraPanel = new NanoguiCameraControl(screen);
    notice = new NanoguiNotice(screen);
}

void UserInterfaceTree::buildSideMenu()
{
    sideMenu = new NanoguiSideMenu(screen);
    cornerAnchor = sideMenu->cornerAnchor();
    // The side menu is as tall as the screen less the timeline's default height: a screen 900
    // pixels high gives 764.
    const nanogui::Vector2i size{sideMenuWidth, screen->height() - timelineHeight};
    sideMenu->setFixedSize(size);
    // Top-right, and Shift+click takes it to the top-left corner and back.
    cornerAnchor->setCorners({NanoguiCornerAnchor::TopLeft, NanoguiCornerAnchor::TopRight});
    cornerAnchor->setCorner(NanoguiCornerAnchor::TopRight);

    // The main menu is the side menu's content; the panels below are created under it and also
    // handed to it by pointer.
    mainMenu = new NanoguiMainMenu(sideMenu);
    sideMenu->setMainMenu(mainMenu);
    sideMenu->setSize(size);
    sideMenu->setVisible(false);
    mainMenu->setFixedWidth(sideMenuWidth);
    // Shown by a picked granule's "Info" and by an extraction.
    granuleShowcase = new NanoguiGranuleShowcase(mainMenu);
    granuleShowcase->titleLabel()->setCaption("Granule info");
    granuleShowcase->setVisible(false);
    extractionDialog = new NanoguiExtractionDialog(mainMenu);
    extractionDialog->titleLabel()->setCaption("Extracted data");
    extractionDialog->setVisible(false);
    // Shown by the Sources button.
    sourcesPanel = new NanoguiSourcesControl(mainMenu);
    sourcesPanel->setSize(sideMenuWidth, 110);
    sourcesPanel->setVisible(false);
    // Shown at start-up and by the Catalogue button.
    cataloguePanel = new NanoguiCollectionsControl(mainMenu);
    cataloguePanel->setVisible(false);
    mainMenu->granuleShowcase = granuleShowcase;
    mainMenu->extractionDialog = extractionDialog;
    mainMenu->sourcesPanel = sourcesPanel;
    mainMenu->cataloguePanel = cataloguePanel;

    nanogui::Widget* strip = sideMenu->strip();
    // The strip lays its buttons out in a row, middle-aligned, with margin 2 and spacing 3.
    strip->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 2, 3));
    catalogueButton = stripButton(strip, "Catalogue", kCatalogueIcon, nanogui::Button::ToggleButton);
    helpButton = stripButton(strip, "Help", kHelpIcon, nanogui::Button::NormalButton);
    sourcesButton = stripButton(strip, "Sources", kSourcesIcon, nanogui::Button::ToggleButton);
    sourcesButton->setTooltip("Show the data sources, where a source is added by its URI");
}

void UserInterfaceTree::buildMenus()
{
    contextualMenu.init(screen);
    nanogui::Widget* pane = contextualMenu.pane;
    // The three dialogs are children of one pane, which stays hidden until a pick shows it.
    contextualMenu.polygonDialog = new NanoguiPolygonDialog(pane);
    contextualMenu.polylineDialog = new NanoguiPolylineDialog(pane);
    contextualMenu.granuleDialog = new NanoguiGranuleDialog(pane);
    pane->setVisible(false);

    helpMenu.init(screen);
    helpWindow = helpMenu.pane;
    helpWindow->setVisible(false);
}

} // namespace Vorlanex
