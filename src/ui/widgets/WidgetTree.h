#pragma once

#include <GL/glew.h>

#include <nanogui/widget.h>

namespace nanogui {
class Screen;
}

namespace Vorlanex::WidgetTree {

// The screen at the top of the widget's parent chain (the widget itself when
// it is one); null when the chain does not end in a live screen.
nanogui::Screen* screenAbove(nanogui::Widget* widget);

// Offers a scroll at p (in the parent's coordinates of the widget) to the
// widget's visible children under it, the last added first; true when one
// took it.
bool offerScroll(nanogui::Widget& widget, const nanogui::Vector2i& p, const nanogui::Vector2f& rel);

// The same for a mouse button event.
bool offerButton(nanogui::Widget& widget, const nanogui::Vector2i& p, int button, bool down, int modifiers);

// Makes the screen above the widget send the rest of the press under way to
// the widget, wherever the pointer goes: the held button's motion as drag
// events and its release. The screen otherwise sends them to the deepest
// widget under the press, and a release outside a widget never reaches it.
void holdPress(nanogui::Widget& widget);

// Puts the widget last among its parent's children: drawn above its
// siblings and offered their events first.
void raise(nanogui::Widget& widget);

// Fills, in that colour made opaque, the part of the widget's rectangle that
// covers the siblings drawn before it. A translucent window drawn next then
// hides the panels under it rather than mixing its text with theirs, and
// still lets the globe show through.
void hideSiblingsBelow(NVGcontext* ctx, const nanogui::Widget& widget, const nanogui::Color& color);

} // namespace Vorlanex::WidgetTree
