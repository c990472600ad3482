#include "app/UserInterfaceTree.h"

#include "ui/views/NanoguiTimeline.h"
#include "ui/widgets/NanoguiCornerAnchor.h"
#include "ui/widgets/NanoguiMainMenu.h"
#include "ui/widgets/NanoguiSideMenu.h"

#include <nanogui/button.h>
#include <nanogui/entypo.h>
#include <nanogui/layout.h>

namespace Vorlanex {

namespace {

constexpr int kCatalogueIcon = 0xF17A;
constexpr int kHelpIcon = 0xF1C2;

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
    if (screen != nullptr || root == nullptr)
        return;
    screen = root;
    timeline = new NanoguiTimeline(screen);
    buildSideMenu();
}

void UserInterfaceTree::buildSideMenu()
{
    sideMenu = new NanoguiSideMenu(screen);
    cornerAnchor = sideMenu->cornerAnchor();
    const nanogui::Vector2i size{sideMenuWidth, screen->height() - timelineHeight};
    sideMenu->setFixedSize(size);
    // Top-right, and Shift+click takes it to the top-left corner and back.
    cornerAnchor->setCorners({NanoguiCornerAnchor::TopLeft, NanoguiCornerAnchor::TopRight});
    cornerAnchor->setCorner(NanoguiCornerAnchor::TopRight);

    mainMenu = new NanoguiMainMenu(sideMenu);
    sideMenu->setMainMenu(mainMenu);
    sideMenu->setSize(size);
    sideMenu->setVisible(false);
    mainMenu->setFixedWidth(sideMenuWidth);

    nanogui::Widget* strip = sideMenu->strip();
    strip->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 2, 3));
    catalogueButton = stripButton(strip, "Catalogue", kCatalogueIcon, nanogui::Button::ToggleButton);
    catalogueButton->setTooltip("Show or hide the catalogue");
    helpButton = stripButton(strip, "Help", kHelpIcon, nanogui::Button::NormalButton);
    helpButton->setTooltip("Getting help");
}

} // namespace Vorlanex
