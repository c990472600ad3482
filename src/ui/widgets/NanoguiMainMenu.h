#pragma once

#include <GL/glew.h>

#include <nanogui/widget.h>

namespace Vorlanex {

// The side menu's column of panels, stacked with 12-pixel gaps. reflow
// shares its fixed height among its visible panels: each keeps its
// preferred height while it fits and is cut to an equal share of what is
// left otherwise.
class NanoguiMainMenu : public virtual nanogui::Widget {
public:
    explicit NanoguiMainMenu(nanogui::Widget* parent);

    void draw(NVGcontext* ctx) override;
    bool scrollEvent(const nanogui::Vector2i& p, const nanogui::Vector2f& rel) override;

    void reflow();

    void setRelayout(bool relayout) { _relayout = relayout; }
    bool relayout() const { return _relayout; }

    // The application's panels, kept for its callbacks; the menu itself
    // does not use them.
    nanogui::Widget* granuleShowcase = nullptr;
    nanogui::Widget* extractionDialog = nullptr;
    nanogui::Widget* sourcesPanel = nullptr;
    nanogui::Widget* cataloguePanel = nullptr;

private:
    bool _relayout = true;
};

} // namespace Vorlanex
