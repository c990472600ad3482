/*
 * Shows one bold orange label in a horizontal box layout with an 8-pixel margin, over a dark
 * translucent rounded band. It starts hidden. show sets the text, sizes and lays out the notice
 * when a screen with a NanoVG context is found, and makes it visible.
 */
#include "ui/widgets/NanoguiNotice.h"

#include "ui/widgets/WidgetTree.h"

#include <nanogui/label.h>
#include <nanogui/layout.h>
#include <nanogui/opengl.h>
#include <nanogui/screen.h>

namespace Vorlanex {

NanoguiNotice::NanoguiNotice(nanogui::Widget* parent) : nanogui::Widget(parent)
{
    setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 8, 0));
    _label = new nanogui::Label(this, "", "sans-bold", 16);
    _label->setColor(nanogui::Color(255, 180, 60, 255));
    setVisible(false);
}

void NanoguiNotice::show(const std::string& text)
{
    _label->setCaption(text);
    nanogui::Screen* screen = WidgetTree::screenAbove(this);
    if (screen != nullptr && screen->nvgContext() != nullptr) {
        // Without a screen the text still changes, but the size stays as it was.
        setSize(preferredSize(screen->nvgContext()));
        performLayout(screen->nvgContext());
    }
    setVisible(true);
}

void NanoguiNotice::draw(NVGcontext* ctx)
{
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, mPos.x(), mPos.y(), mSize.x(), mSize.y(), 4);
    nvgFillColor(ctx, nanogui::Color(20, 20, 20, 220));
    nvgFill(ctx);
    // The band is drawn first, so the label lies on top of it.
    nanogui::Widget::draw(ctx);
}

} // namespace Vorlanex
