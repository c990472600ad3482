#pragma once

#include <string>

struct GLFWwindow;

// Input sent to a window through the X server, as a device would send it.
// Kept apart so that Xlib's macros stay out of the tests. Each call returns
// once the server has delivered the event, so the next poll sees it.
namespace XEvents {

void sendKey(GLFWwindow* window, unsigned keycode, bool control, bool press);
void sendButton(GLFWwindow* window, unsigned button, bool press);
// Waits until the server has handled every request sent so far.
void sync();
std::string title(GLFWwindow* window);

} // namespace XEvents
