#pragma once

#include <GL/glew.h>

#include <nanogui/widget.h>

#include <functional>

namespace nanogui {
class Button;
class Label;
} // namespace nanogui

namespace Vorlanex {

class NanoguiDraggablePane;
class NanoguiRenderingControl;

// The floating pane of the rendering list, under a header bar titled
// "Display data" by which the user drags it. "More" asks for the catalogue;
// the last button collapses the pane to its header's icon and back.
class NanoguiRenderingMenu {
public:
    NanoguiRenderingMenu() = default;
    virtual ~NanoguiRenderingMenu();
    NanoguiRenderingMenu(const NanoguiRenderingMenu&) = delete;
    NanoguiRenderingMenu& operator=(const NanoguiRenderingMenu&) = delete;

    // Builds the menu as a child of parent (the screen), once.
    void init(nanogui::Widget* parent);

    // The rendering list, the view of the rendering controller.
    NanoguiRenderingControl* control() const { return _control; }
    NanoguiDraggablePane* pane() const { return _pane; }
    nanogui::Widget* headerBar() const { return _headerBar; }
    nanogui::Button* moreButton() const { return _moreButton; }
    nanogui::Button* hideButton() const { return _hideButton; }
    nanogui::Button* showButton() const { return _showButton; }
    nanogui::Label* titleLabel() const { return _titleLabel; }

    // The rendering list's height; a shorter list scrolls its rows.
    void setListHeight(int height);
    int listHeight() const;
    // The pane's size when expanded, collapsed or not.
    nanogui::Vector2i expandedSize() const;

    // The list's height at start.
    static constexpr int fullListHeight = 272;

    // Called by "More".
    std::function<void()> moreCallback;

private:
    void setExpanded(bool expanded);
    // The pane's size from its children, laid out again at its next drawing.
    void fitPane();

    NanoguiDraggablePane* _pane = nullptr;
    NanoguiRenderingControl* _control = nullptr;
    nanogui::Widget* _headerBar = nullptr;
    nanogui::Button* _moreButton = nullptr;
    nanogui::Button* _hideButton = nullptr;
    nanogui::Button* _showButton = nullptr;
    nanogui::Label* _titleLabel = nullptr;
    nanogui::Widget* _spacer = nullptr;
};

} // namespace Vorlanex
