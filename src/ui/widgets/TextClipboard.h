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

    // What a paste left out of the clipboard's text, besides the white space
    // and line breaks around it.
    struct Dropped {
        bool lines = false;  // the lines after the first
        bool length = false; // what would have passed the entry's length
        bool wide = false;   // whether the line pasted held characters of more than one byte
        bool any() const { return lines || length; }
    };

    // Control+C, Control+X or Control+V pressed or repeated; None otherwise.
    static Action shortcut(int key, int action, int modifiers);

    // Acts on an entry's edited text, caret and selection (-1: none) as the
    // entry's own keys would: a paste replaces the selection and leaves the
    // caret after the pasted text. An entry holds one line: a paste keeps the
    // first line of the clipboard's text without the white space around it,
    // and of that what leaves the text within maxLength bytes (never half a
    // character); `dropped` tells what else it left out. False when the
    // entry has no window or nothing was copied.
    static bool apply(Action action, nanogui::Widget& entry, std::string& text, int& cursor, int& selection,
                      size_t maxLength, Dropped& dropped);

    // Whether a UTF-8 text holds characters of more than one byte.
    static bool multiByte(const std::string& text);

    // The first line of a text, without the white space around it; `more`
    // tells whether other lines followed.
    static std::string firstLine(const std::string& text, bool& more);
};

} // namespace Vorlanex
