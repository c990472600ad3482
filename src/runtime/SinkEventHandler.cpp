#include "runtime/SinkEventHandler.h"

#include "runtime/Log.h"

namespace Vorlanex {

namespace {

bool notCaptured(const char* message)
{
    logMessage(LogLevel::warn, "Sink event handler", "{}", std::string(message));
    return false;
}

} // namespace

bool SinkEventHandler::onKey(int, int, int, int)
{
    return notCaptured("Key event not captured");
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
