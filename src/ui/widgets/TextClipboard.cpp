/*
 * Recognises the clipboard shortcuts and applies them to an entry's text, caret and selection, all
 * passed by reference. It reaches the system clipboard through the GLFW window of the screen above
 * the entry. shortcut maps a key event to an Action and apply performs it. A paste runs the
 * clipboard's text through firstLine, then trims it to the bytes left under maxLength, and reports
 * what it left out in Dropped.
 */
#include "ui/widgets/TextClipboard.h"

#include "ui/widgets/WidgetTree.h"

#include <GLFW/glfw3.h>
#include <nanogui/screen.h>

#include <algorithm>

namespace Vorlanex {

namespace {

// Caps Lock and Num Lock are masked off, so Control+C still counts with either of them on; any
// other modifier held along with Control means no shortcut.
constexpr int kLockMods = GLFW_MOD_CAPS_LOCK | GLFW_MOD_NUM_LOCK;
constexpr const char* kBlanks = " \t\r\n\f\v";

// Removes the selected characters; the caret goes to where they began.
void deleteSelection(std::string& text, int& cursor, int& selection)
{
    if (selection < 0 || cursor < 0)
        return;
    const auto size = static_cast<int>(text.size());
    // Clamping keeps the erase within the text even when the caret or selection lies past its end;
    // e.g. cursor 2 and selection 9 on a 5-byte text erase bytes 2 to 5.
    const int begin = std::clamp(std::min(cursor, selection), 0, size);
    const int end = std::clamp(std::max(cursor, selection), 0, size);
    text.erase(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
    cursor = begin;
    selection = -1;
}

} // namespace

TextClipboard::Action TextClipboard::shortcut(int key, int action, int modifiers)
{
    if ((action != GLFW_PRESS && action != GLFW_REPEAT) || (modifiers & ~kLockMods) != GLFW_MOD_CONTROL)
        return None;
    switch (key) {
    case GLFW_KEY_C:
        return Copy;
    case GLFW_KEY_X:
        return Cut;
    case GLFW_KEY_V:
        return Paste;
    default:
        return None;
    }
}

bool TextClipboard::multiByte(const std::string& text)
{
    // Any byte with the high bit set belongs to a UTF-8 sequence of two or more bytes; ASCII bytes
    // never have it.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::string TextClipboard::firstLine(const std::string& text, bool& more)
{
    const size_t begin = text.find_first_not_of(kBlanks);
    // An empty or all-blank text gives an empty line and no further lines.
    if (begin == std::string::npos) {
        more = false;
        return {};
    }
    const size_t end = text.find_last_not_of(kBlanks) + 1;
    // The first line ends at the first CR or LF after the leading blanks, or else at the end of
    // the trimmed text. E.g. for "  ab \n cd\n": begin 2, end 9, lineEnd 5, so more is true and
    // "ab" is returned.
    const size_t lineEnd = std::min(text.find_first_of("\r\n", begin), end);
    more = lineEnd < end;
    // This drops the first line's trailing blanks. The search cannot go below begin, since
    // text[begin] is no blank and lineEnd lies past it.
    const size_t lineLast = text.find_last_not_of(kBlanks, lineEnd - 1);
    return text.substr(begin, lineLast + 1 - begin);
}

bool TextClipboard::apply(Action action, nanogui::Widget& entry, std::string& text, int& cursor, int& selection,
                          size_t maxLength, Dropped& dropped)
{
    // Dropped is reset first, so a failed call or one that is not a paste reports nothing dropped.
    dropped = {};
    nanogui::Screen* screen = WidgetTree::screenAbove(&entry);
    if (action == None || screen == nullptr || screen->glfwWindow() == nullptr)
        return false;
    GLFWwindow* window = screen->glfwWindow();
    if (action == Copy || action == Cut) {
        // With nothing selected, Copy and Cut leave the clipboard untouched and return false.
        if (selection < 0 || cursor < 0)
            return false;
        const auto size = static_cast<int>(text.size());
        const int begin = std::clamp(std::min(cursor, selection), 0, size);
        const int end = std::clamp(std::max(cursor, selection), 0, size);
        glfwSetClipboardString(window, text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)).c_str());
        if (action == Cut)
            deleteSelection(text, cursor, selection);
        return true;
    }
    const char* pasted = glfwGetClipboardString(window);
    // A paste replaces the selection even when the clipboard yields no text.
    deleteSelection(text, cursor, selection);
    if (pasted == nullptr)
        return true;
    // A copied line often brings its line break, or the next lines: an
    // entry holds one line.
    std::string line = firstLine(pasted, dropped.lines);
    dropped.wide = multiByte(line);
    // room is the number of bytes left under maxLength, and 0 when the text already reaches it.
    const size_t room = text.size() < maxLength ? maxLength - text.size() : 0;
    if (line.size() > room) {
        // Cut where a character starts, not inside one of UTF-8's sequences.
        size_t kept = room;
        // Continuation bytes have the form 10xxxxxx, so stepping back to a lead or ASCII byte
        // keeps only whole characters. E.g. for "aéb" with room 2, byte 2 is a continuation byte,
        // so kept becomes 1 and only "a" is inserted.
        while (kept > 0 && (static_cast<unsigned char>(line[kept]) & 0xC0) == 0x80)
            --kept;
        line.erase(kept);
        dropped.length = true;
    }
    // The caret is clamped before the insert so that it indexes within the text.
    cursor = std::clamp(cursor, 0, static_cast<int>(text.size()));
    text.insert(static_cast<size_t>(cursor), line);
    cursor += static_cast<int>(line.size());
    return true;
}

} // namespace Vorlanex
