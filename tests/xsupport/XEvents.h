#pragma once

#include <string>

struct GLFWwindow;

// Input sent to a window through the X server, as a device would send it.
// Kept apart so that Xlib's macros stay out of the tests. Each call returns
// once the server has delivered the event, so the next poll sees it.
namespace XEvents {

// Modifier bits of the events' state, as X sets them.
enum Modifier : unsigned { Shift = 1u << 0, Control = 1u << 2 };
// The state bits of the X buttons held, given as a mask of bit
// 1 << (button - 1) for buttons 1 to 5 (X's Button1Mask is 1 << 8).
constexpr unsigned heldButtons(unsigned mask)
{
    return (mask & 0x1fu) << 8;
}

void sendKey(GLFWwindow* window, unsigned keycode, bool control, bool press);
// A key pressed and released with those modifiers held.
void typeKey(GLFWwindow* window, unsigned keycode, unsigned modifiers = 0);
// A key by its X keysym name ("Return", "a", "BackSpace"), pressed or released.
void sendKeysym(GLFWwindow* window, const std::string& keysym, bool press, unsigned modifiers = 0);
// Buttons are X's: 1 left, 2 middle, 3 right. The pointer is at (10, 10)
// unless a position is given, in window pixels from the top-left corner.
void sendButton(GLFWwindow* window, unsigned button, bool press);
void sendButtonAt(GLFWwindow* window, unsigned button, bool press, int x, int y, unsigned modifiers = 0);
void sendMotion(GLFWwindow* window, int x, int y, unsigned modifiers = 0);
// Waits until the server has handled every request sent so far.
void sync();
std::string title(GLFWwindow* window);

// The keycodes of the X server's default keyboard.
constexpr unsigned kEscape = 9;
constexpr unsigned kReturn = 36;
constexpr unsigned kDelete = 119;
constexpr unsigned kE = 26;

} // namespace XEvents
