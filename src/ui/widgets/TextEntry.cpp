/*
 * Adds clipboard shortcuts and a byte length limit to a nanogui text box, working through
 * references to the box's edited text, caret and selection. It also remembers a text that was cut
 * short, so the box stays outlined and retitled while it still shows that text. Each entry point
 * (keyboardEvent, refusesCharacter, draw) calls refresh first. refresh forgets the cut once the
 * shown text differs and swaps the tooltip between the box's own one and cutTooltip. markCut
 * records a new cut and forces the tooltip to be rewritten.
 */
#include "ui/widgets/TextEntry.h"

#include "ui/widgets/TextClipboard.h"

#include <nanogui/opengl.h>

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

namespace Vorlanex {

// The limit is capped at longest here and in setMaxLength alike.
TextEntry::TextEntry(nanogui::TextBox& box, std::string& text, int& cursor, int& selection, size_t maxLength)
    : _box(box), _text(text), _cursor(cursor), _selection(selection), _maxLength(std::min(maxLength, longest))
{
}

void TextEntry::setMaxLength(size_t length)
{
    _maxLength = std::min(length, longest);
}

const std::string& TextEntry::shown() const
{
    // While unfocused, the committed value is compared instead, so the mark outlasts editing only
    // when the committed value equals the cut text.
    return _box.focused() ? _text : _box.value();
}

bool TextEntry::cut() const
{
    return !_cutText.empty() && shown() == _cutText;
}

std::string TextEntry::cutTooltip() const
{
    // The length is in bytes, as nanogui's caret counts; said in characters
    // while each is one byte.
    const std::string most = _cutWide ? fmt::format("at most {} bytes, a character taking 1 to 4", _maxLength)
                                      : fmt::format("at most {} characters", _maxLength);
    if (!_cutLines)
        return fmt::format("Holds {}: the rest was cut", most);
    // When lines were dropped but the length was not passed, the message leaves the length out.
    if (!_cutLength)
        return "Holds one line: only the first line was pasted";
    return fmt::format("Holds one line of {}: only the start of the first line was pasted", most);
}

void TextEntry::refresh()
{
    if (!_cutText.empty() && shown() != _cutText)
        _cutText.clear();
    const bool cutNow = !_cutText.empty();
    // Only a change of state touches the tooltip, so the box's own tooltip is saved once, when the
    // sign first shows.
    if (cutNow == _signShown)
        return;
    _signShown = cutNow;
    if (cutNow) {
        _ownTooltip = _box.tooltip();
        _box.setTooltip(cutTooltip());
    } else {
        _box.setTooltip(_ownTooltip);
    }
}

void TextEntry::markCut(bool lines, bool length, bool wide)
{
    _cutText = _text;
    _cutLines = lines;
    _cutLength = length;
    // Wide also covers a text that already holds multi-byte characters, so the tooltip then speaks
    // in bytes.
    _cutWide = wide || TextClipboard::multiByte(_text);
    // A new cut says its own words, even over one shown already.
    if (_signShown) {
        _signShown = false;
        _box.setTooltip(_ownTooltip);
    }
    refresh();
}

bool TextEntry::keyboardEvent(int key, int action, int modifiers)
{
    refresh();
    const TextClipboard::Action clipboard = TextClipboard::shortcut(key, action, modifiers);
    // Keys that are not shortcuts, and any key while the box is not editable and focused, go on to
    // the box's own handler.
    if (clipboard == TextClipboard::None || !edited())
        return false;
    TextClipboard::Dropped dropped;
    // The result is ignored: the key is taken even when nothing was copied, so the box never
    // handles these shortcuts itself.
    TextClipboard::apply(clipboard, _box, _text, _cursor, _selection, _maxLength, dropped);
    // A paste that fits is a new text, even one the same as a cut before.
    if (clipboard == TextClipboard::Paste) {
        if (dropped.any()) {
            markCut(dropped.lines, dropped.length, dropped.wide);
        } else {
            _cutText.clear();
            refresh();
        }
    }
    return true;
}

bool TextEntry::refusesCharacter()
{
    refresh();
    if (!edited())
        return false;
    // nanogui writes a typed character as one byte, over the selection.
    const auto size = static_cast<int>(_text.size());
    // selected is the number of bytes the typed character would overwrite; e.g. a 10-byte text,
    // limit 10, caret 4 and selection 7 give 10 - 3 = 7 < 10, so the character is let through.
    const int selected =
        _selection < 0 || _cursor < 0 ? 0 : std::abs(std::clamp(_cursor, 0, size) - std::clamp(_selection, 0, size));
    // This assumes a one-byte insertion; a text at the limit with nothing selected refuses the
    // character and marks a length cut.
    if (_text.size() - static_cast<size_t>(selected) < _maxLength)
        return false;
    markCut(false, true, false);
    return true;
}

void TextEntry::draw(NVGcontext* ctx)
{
    refresh();
    if (!_signShown)
        return;
    const nanogui::Vector2i& p = _box.position();
    const nanogui::Vector2i& s = _box.size();
    nvgSave(ctx);
    nvgBeginPath(ctx);
    // The outline is inset by one pixel, so that its 2-pixel stroke sits inside the box.
    nvgRoundedRect(ctx, p.x() + 1.f, p.y() + 1.f, s.x() - 2.f, s.y() - 2.f, 3.f);
    nvgStrokeWidth(ctx, 2.f);
    nvgStrokeColor(ctx, cutColor);
    nvgStroke(ctx);
    nvgRestore(ctx);
}

} // namespace Vorlanex
