#pragma once

#include <GL/glew.h>

#include <nanogui/widget.h>

namespace Vorlanex {

// The band of action buttons at the foot of the dialogs of picked objects: a
// faint separator line above it and a faint white fill, drawn under the
// buttons. The row is a child of the dialog at `origin` (the coordinates the
// dialog draws in).
void drawButtonsBand(NVGcontext* ctx, const nanogui::Vector2i& origin, const nanogui::Widget& row);

} // namespace Vorlanex
