#pragma once

#include <GL/glew.h>

#include <nanogui/widget.h>

namespace Vorlanex::WidgetTree {

// Makes the screen above the widget let go of it and of everything under it,
// before the widget leaves the tree: the screen keeps plain pointers to the
// focused widgets and to the one a held button drags, and a pointer outliving
// its widget is used at the next click or key. The focus passes to the
// widget's parent.
void releaseFromScreen(nanogui::Widget* widget);

// Removes a child of the parent (deleted once nothing else holds it), after
// the screen above let go of it.
void removeChild(nanogui::Widget& parent, nanogui::Widget* child);

// Removes every child of the parent, the last first, the same way.
void removeChildren(nanogui::Widget& parent);

} // namespace Vorlanex::WidgetTree
