#pragma once

#include <GL/glew.h>

#include <nanogui/widget.h>

namespace Vorlanex {

class NanoguiCornerAnchor;
class NanoguiMainMenu;

// The column at the side of the screen that holds the application's panels.
// It hangs from a corner anchor whose icon opens and closes it; beside the
// icon runs a strip for the application's buttons, and below it (above it
// in a bottom corner) the main menu.
class NanoguiSideMenu : public virtual nanogui::Widget {
public:
    // Made a child of the screen, with its corner anchor beside it.
    explicit NanoguiSideMenu(nanogui::Widget* screen);

    void draw(NVGcontext* ctx) override;
    // Sizes the menu, its strip and its main menu.
    virtual void setSize(const nanogui::Vector2i& size);
    bool mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers) override;

    // Places the menu, its strip and its main menu by the anchor's corner;
    // the anchor calls it whenever it moves.
    void place();

    NanoguiCornerAnchor* cornerAnchor() const { return _cornerAnchor; }
    nanogui::Widget* strip() const { return _strip; }
    NanoguiMainMenu* mainMenu() const { return _mainMenu; }
    void setMainMenu(NanoguiMainMenu* mainMenu) { _mainMenu = mainMenu; }
    void setRelayout(bool relayout) { _relayout = relayout; }
    bool relayout() const { return _relayout; }

private:
    NanoguiCornerAnchor* _cornerAnchor;
    nanogui::Widget* _strip;
    NanoguiMainMenu* _mainMenu = nullptr;
    bool _relayout = true;
};

} // namespace Vorlanex
