#pragma once

namespace Vorlanex {

// One link of the window's input chain. Each operation returns true when the
// handler took the event, which stops it there; false passes it on. The
// defaults take the event, so a handler ends the chain for every event type
// it does not override.
class EventHandler {
public:
    virtual ~EventHandler() = default;

    virtual bool onKey(int /*key*/, int /*scancode*/, int /*action*/, int /*mods*/) { return true; }
    virtual bool onChar(unsigned /*codepoint*/, int /*mods*/) { return true; }
    virtual bool onMouseButton(int /*button*/, int /*action*/, int /*mods*/) { return true; }
    virtual bool onCursorPos(double /*x*/, double /*y*/) { return true; }
    virtual bool onScroll(double /*dx*/, double /*dy*/) { return true; }
    // The new framebuffer size.
    virtual bool onResize(int /*width*/, int /*height*/) { return true; }
    virtual bool onFocus(int /*focused*/) { return true; }
    virtual bool onIconify(int /*iconified*/) { return true; }
    virtual bool onDrop(int /*count*/, const char** /*paths*/) { return true; }

    // True while the handler edits typed text (a focused text entry): the
    // window's own key shortcuts then leave the keys to it.
    virtual bool editsText() { return false; }
};

} // namespace Vorlanex
