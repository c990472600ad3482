#pragma once

#include <string>

struct GLFWwindow;

// Input sent to one window through the X server, as the devices would send
// it; GLFW receives it at the next poll and calls the window's callbacks.
// Each call returns once the server has handled it. Events go to the window
// itself, so tests on other windows of the same display cannot take them.
// Xlib's macros stay in the source file.
namespace XInput {

// Pointer at (x, y) in window coordinates, with the buttons held (X button
// numbers 1 to 5 as a mask: bit 1 << (button - 1)).
void motion(GLFWwindow* window, int x, int y, unsigned heldButtons);
// X button numbers: 1 left, 2 middle, 3 right, 4 and 5 the wheel.
void button(GLFWwindow* window, int x, int y, unsigned button, bool press, unsigned heldButtons, bool shift);
// One key by its X keysym name ("Return", "a", "BackSpace"), with Shift or Control held.
void key(GLFWwindow* window, const std::string& keysym, bool press, bool shift = false, bool control = false);

} // namespace XInput
