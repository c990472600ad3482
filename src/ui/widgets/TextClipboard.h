#pragma once

#include <GL/glew.h>

#include <nanogui/widget.h>

#include <cstddef>
#include <string>

namespace Vorlanex {

// Copy, cut and paste for a text entry wherever it lies in the widget tree,
// through the clipboard of the screen's window. nanogui's own entries look
// for an enclosing nanogui window, which the panels of the viewer are not,
// and fail there.
class TextClipboard {
public:
    enum Action { None, Copy, Cut, Paste };

    // Control+C, Control+X or Control+V pressed or repeated; None otherwise.
    static Action shortcut(int key, int action, int modifiers);

    // Acts on an entry's edited text, caret and selection (-1: none) as the
    // entry's own keys would: a paste replaces the selection and leaves the
    // caret after the pasted text, of which it keeps what leaves the text
    // within maxLength bytes (never half a character); `cut` tells whether
    // it kept less than the clipboard held. False when the entry has no
    // window or nothing was copied.
    static bool apply(Action action, nanogui::Widget& entry, std::string& text, int& cursor, int& selection,
                      size_t maxLength, bool& cut);
};

} // namespace Vorlanex
