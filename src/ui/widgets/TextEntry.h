#pragma once

#include <GL/glew.h>

#include <nanogui/textbox.h>

#include <cstddef>
#include <string>

namespace Vorlanex {

// What every text entry of the viewer adds to nanogui's text box, in one
// place: copy, cut and paste through the screen's window, one line, and a
// length the text never passes. nanogui's text box places its caret from a
// table of 1024 glyph positions, indexed by the caret's byte offset, and
// reads past its end for a longer text: so the length counts bytes, and no
// entry holds that many. A paste of several lines keeps the first; a paste
// or a key that would pass the length is cut there. Either way the entry is
// outlined, with a tooltip saying what it kept, until the text it shows
// changes.
class TextEntry {
public:
    // Bytes, as nanogui counts its caret: below nanogui's table whatever an
    // entry holds, even in characters of four bytes.
    static constexpr size_t longest = 1000;
    static inline const nanogui::Color cutColor{255, 110, 40, 255};

    // The entry hands its own edited text, caret and selection (-1: none),
    // which outlive this object.
    TextEntry(nanogui::TextBox& box, std::string& text, int& cursor, int& selection, size_t maxLength = longest);
    TextEntry(const TextEntry&) = delete;
    TextEntry& operator=(const TextEntry&) = delete;

    size_t maxLength() const { return _maxLength; }
    // At most `longest`.
    void setMaxLength(size_t length);

    // Control+C, Control+X or Control+V while the entry is edited; false for
    // any other key, which the entry's own handler takes.
    bool keyboardEvent(int key, int action, int modifiers);
    // Whether a character typed now would pass the length: the entry then
    // drops it (and takes the key) and shows the cut.
    bool refusesCharacter();

    // Whether the text the entry shows is one that was cut.
    bool cut() const;
    // What the entry's tooltip says while it is cut: what it holds, in
    // characters while each takes one byte, and what it kept.
    std::string cutTooltip() const;
    // The cut's outline, over the entry's own drawing.
    void draw(NVGcontext* ctx);

private:
    bool edited() const { return _box.editable() && _box.focused(); }
    // The edited text while the entry has the keyboard, else the committed one.
    const std::string& shown() const;
    // The text shown is cut: of its lines, of its length, or both; wide
    // when what was cut held characters of more than one byte.
    void markCut(bool lines, bool length, bool wide);
    // Forgets a cut once the text shown is another, and puts the entry's own
    // tooltip back.
    void refresh();

    nanogui::TextBox& _box;
    std::string& _text;
    int& _cursor;
    int& _selection;
    size_t _maxLength;
    std::string _cutText;
    bool _cutLines = false;
    bool _cutLength = false;
    bool _cutWide = false;
    std::string _ownTooltip;
    bool _signShown = false;
};

} // namespace Vorlanex
