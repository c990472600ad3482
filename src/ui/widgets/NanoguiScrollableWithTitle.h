#pragma once

#include <GL/glew.h>

#include <nanogui/label.h>
#include <nanogui/widget.h>

namespace Vorlanex {

class NanoguiList;

// A titled panel of the side menu: a title bar, a header for the panel's
// controls, a scrolling list and a footer. The main menu sets its height;
// the panels built on it fill the header, list and footer.
class NanoguiScrollableWithTitle : public virtual nanogui::Widget {
public:
    explicit NanoguiScrollableWithTitle(nanogui::Widget* parent);

    nanogui::Vector2i preferredSize(NVGcontext* ctx) const override;
    void draw(NVGcontext* ctx) override;

    nanogui::Widget* titleBar() const { return _titleBar; }
    nanogui::Widget* header() const { return _header; }
    NanoguiList* list() const { return _list; }
    nanogui::Widget* footer() const { return _footer; }
    nanogui::Label* titleLabel() const { return _titleLabel; }
    void setRelayout(bool relayout) { _relayout = relayout; }
    bool relayout() const { return _relayout; }

protected:
    nanogui::Widget* _titleBar;
    nanogui::Widget* _header;
    NanoguiList* _list;
    nanogui::Widget* _footer;
    nanogui::Label* _titleLabel;
    bool _relayout = false;
};

} // namespace Vorlanex
