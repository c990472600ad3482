/*
 * The side menu is a child of the screen, and its corner anchor is made a sibling on the same
 * screen. The anchor's position callback calls place, and its click callback toggles the menu's
 * visibility. Both place and setSize put the strip beside the anchor and the main menu below it,
 * or above it for a bottom corner. When the relayout flag is set (it starts set), draw lays the
 * menu out once, then fills a translucent backdrop.
 */
#include "ui/widgets/NanoguiSideMenu.h"

#include "runtime/Log.h"
#include "ui/widgets/NanoguiCornerAnchor.h"
#include "ui/widgets/NanoguiIcon.h"
#include "ui/widgets/NanoguiMainMenu.h"

#include <nanogui/opengl.h>

namespace Vorlanex {

namespace {
constexpr int anchorSize = 32;
constexpr int menuGap = 10;
} // namespace

NanoguiSideMenu::NanoguiSideMenu(nanogui::Widget* screen) : nanogui::Widget(screen)
{
    // As a sibling rather than a child, the anchor stays shown when the menu is hidden.
    _cornerAnchor = new NanoguiCornerAnchor(screen);
    _cornerAnchor->setSize({anchorSize, anchorSize});
    auto* icon = new NanoguiIcon(_cornerAnchor, 0xf1e5, nanogui::Color(250, 250, 250, 250));
    icon->setFontSize(30);
    // Both the fixed size and the current size are set, so a layout keeps the icon filling the
    // anchor.
    icon->setFixedSize({anchorSize, anchorSize});
    icon->setSize({anchorSize, anchorSize});
    _strip = new nanogui::Widget(this);
    _cornerAnchor->setPositionCallback([this](int, int, int, int) { place(); });
    _cornerAnchor->setClickCallback([this] { setVisible(!visible()); });
}

void NanoguiSideMenu::place()
{
    // The anchor and the menu share the screen's coordinates; the strip and main menu are placed
    // within the menu.
    const nanogui::Vector2i a = _cornerAnchor->position();
    const int aw = _cornerAnchor->width();
    const int ah = _cornerAnchor->height();
    const int w = width();
    const int h = height();
    const int fh = fixedHeight();
    nanogui::Vector2i strip{0, 0};
    nanogui::Vector2i menu{0, 0};
    nanogui::Vector2i side{0, 0};
    // The menu's corner is aligned with the anchor's corner. For TopRight with the anchor at x
    // 1000, width 32 and a menu width of 300, the side's x is 1000 + 32 - 300 = 732. In the bottom
    // corners the strip sits on the last anchor-high row and the main menu stays at 0, 0. The
    // default case covers BottomRight.
    switch (_cornerAnchor->corner()) {
    case NanoguiCornerAnchor::TopLeft:
        strip = {aw, 0};
        menu = {0, ah + menuGap};
        side = a;
        break;
    case NanoguiCornerAnchor::TopRight:
        menu = {0, ah + menuGap};
        side = {a.x() + aw - w, a.y()};
        break;
    case NanoguiCornerAnchor::BottomLeft:
        strip = {aw, fh - ah};
        side = {0, a.y() + ah - h};
        break;
    default:
        strip = {0, fh - ah};
        side = {a.x() + aw - w, a.y() + ah - h};
        break;
    }
    _strip->setPosition(strip);
    if (_mainMenu != nullptr)
        _mainMenu->setPosition(menu);
    setPosition(side);
}

void NanoguiSideMenu::setSize(const nanogui::Vector2i& size)
{
    nanogui::Widget::setSize(size);
    const int ah = _cornerAnchor->height();
    // The strip fills the width beside the anchor and is as high as the anchor: 300 - 32 gives
    // 268.
    _strip->setSize({size.x() - _cornerAnchor->width(), ah});
    if (_mainMenu != nullptr) {
        const uint8_t corner = _cornerAnchor->corner();
        const bool bottom = corner == NanoguiCornerAnchor::BottomLeft || corner == NanoguiCornerAnchor::BottomRight;
        // These offsets match the ones place uses for the main menu.
        _mainMenu->setPosition(bottom ? nanogui::Vector2i(0, 0) : nanogui::Vector2i(0, ah + menuGap));
        // For a height of 600 with a 32-pixel anchor, the main menu gets 600 - 32 - 10 = 558.
        const nanogui::Vector2i menuSize{size.x(), size.y() - ah - menuGap};
        _mainMenu->setFixedSize(menuSize);
        _mainMenu->setSize(menuSize);
    }
}

void NanoguiSideMenu::draw(NVGcontext* ctx)
{
    if (_relayout) {
        performLayout(ctx);
        _relayout = false;
        logMessage(LogLevel::debug, "NanoguiSideMenu", "Draw after reflow: {}x{} {}x{}", width(), height(), width(),
                   height());
    }
    nvgBeginPath(ctx);
    nvgRect(ctx, static_cast<float>(mPos.x()), static_cast<float>(mPos.y()), static_cast<float>(mSize.x()),
            static_cast<float>(mSize.y()));
    nvgFillColor(ctx, nanogui::Color(0, 0, 0, 150));
    nvgFill(ctx);
    nanogui::Widget::draw(ctx);
}

bool NanoguiSideMenu::mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers)
{
    // Children get the click first, but the menu reports every click as handled, so a click on its
    // backdrop does not reach widgets beneath it.
    nanogui::Widget::mouseButtonEvent(p, button, down, modifiers);
    return true;
}

} // namespace Vorlanex
