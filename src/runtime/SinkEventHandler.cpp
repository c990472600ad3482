#include "runtime/SinkEventHandler.h"

#include "runtime/Log.h"

#include <GLFW/glfw3.h>

namespace Vorlanex {

namespace {

bool notCaptured(const char* message, const std::string& level = LogLevel::warn)
{
    logMessage(level, "Sink event handler", "{}", std::string(message));
    return false;
}

// Escape with nothing to close or drop, the modifiers on their own (pressed
// for a Shift + click or a Control + right click), and the release of a key
// whose press did its work (Enter opens a window that then has the keyboard)
// are normal use.
bool isQuietKey(int key, int action)
{
    return action == GLFW_RELEASE || key == GLFW_KEY_ESCAPE ||
           (key >= GLFW_KEY_LEFT_SHIFT && key <= GLFW_KEY_RIGHT_SUPER);
}

} // namespace

bool SinkEventHandler::onKey(int key, int, int action, int)
{
    return notCaptured("Key event not captured", isQuietKey(key, action) ? LogLevel::debug : LogLevel::warn);
}

bool SinkEventHandler::onChar(unsigned, int)
{
    return notCaptured("Char event not captured");
}

bool SinkEventHandler::onMouseButton(int, int, int)
{
    return notCaptured("Mouse button event not captured");
}

bool SinkEventHandler::onCursorPos(double, double)
{
    return false;
}

bool SinkEventHandler::onScroll(double, double)
{
    return notCaptured("Mouse wheel event not captured");
}

bool SinkEventHandler::onResize(int, int)
{
    return notCaptured("Resize event not captured");
}

bool SinkEventHandler::onFocus(int)
{
    return notCaptured("Focus event not captured");
}

bool SinkEventHandler::onIconify(int)
{
    return notCaptured("Iconify event not captured");
}

bool SinkEventHandler::onDrop(int, const char**)
{
    return notCaptured("Drop event not captured");
}

} // namespace Vorlanex
