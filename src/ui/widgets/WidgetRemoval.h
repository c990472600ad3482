#pragma once

#include <GL/glew.h>

#include <nanogui/widget.h>

namespace Vorlanex::WidgetTree {

// Removes a child of the parent (deleted once nothing else holds it), after
// making the screen above let go of it: the screen keeps plain pointers to
// the focused widgets and to the one a held button drags, and a pointer
// outliving its widget is used at the next click or key. The focus passes to
// the parent.
void removeChild(nanogui::Widget& parent, nanogui::Widget* child);

// Removes every child of the parent, the last first, the same way.
void removeChildren(nanogui::Widget& parent);

} // namespace Vorlanex::WidgetTree
