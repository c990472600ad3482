/*
 * Builds X11 pointer and key events for a GLFW window and sends them through the X server with
 * XSendEvent, syncing so that each call returns once the server has handled it. Each public call
 * fills one member of an XEvent through address(), sets its state from the held buttons or the
 * modifiers, and hands it to deliver() with the event mask that matches its type. Held buttons
 * come from the caller as a bit mask and are turned into X's ButtonNMask bits on every motion and
 * button event.
 */
#include "XInput.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// GLFW's native X11 access, declared here because its own header wants the
// XRandR headers, which nothing else needs.
extern "C" {
// Declared by hand with C linkage to match GLFW's native-access functions, so the XRandR headers
// are not needed.
GLFWAPI Display* glfwGetX11Display(void);
GLFWAPI Window glfwGetX11Window(GLFWwindow* window);
}

namespace XInput {

namespace {

// Bit i of heldButtons becomes X's mask for button i + 1, and bits above 4 are dropped; for
// example, 0b101 (buttons 1 and 3 held) gives Button1Mask | Button3Mask.
unsigned buttonState(unsigned heldButtons)
{
    unsigned state = 0;
    const unsigned masks[5] = {Button1Mask, Button2Mask, Button3Mask, Button4Mask, Button5Mask};
    for (unsigned i = 0; i < 5; ++i)
        if (heldButtons & (1u << i))
            state |= masks[i];
    return state;
}

// Fills the fields that motion, button and key events share: the target window, the root,
// CurrentTime, and the same (x, y) for both the window and the root coordinates.
template <typename Event>
void address(Event& event, Window window, int x, int y)
{
    Display* display = glfwGetX11Display();
    event.display = display;
    event.window = window;
    event.root = DefaultRootWindow(display);
    event.subwindow = None;
    event.time = CurrentTime;
    event.x = event.x_root = x;
    event.y = event.y_root = y;
    event.same_screen = True;
}

// XSync with False waits until the server has processed the sent event and keeps any events
// already queued.
void deliver(Window window, long mask, XEvent& event)
{
    Display* display = glfwGetX11Display();
    XSendEvent(display, window, True, mask, &event);
    XSync(display, False);
}

} // namespace

void motion(GLFWwindow* glfw, int x, int y, unsigned heldButtons)
{
    XEvent event{};
    event.xmotion.type = MotionNotify;
    address(event.xmotion, glfwGetX11Window(glfw), x, y);
    event.xmotion.state = buttonState(heldButtons);
    event.xmotion.is_hint = NotifyNormal;
    deliver(event.xmotion.window, PointerMotionMask, event);
}

void button(GLFWwindow* glfw, int x, int y, unsigned button, bool press, unsigned heldButtons, bool shift)
{
    XEvent event{};
    event.xbutton.type = press ? ButtonPress : ButtonRelease;
    address(event.xbutton, glfwGetX11Window(glfw), x, y);
    event.xbutton.button = button;
    // Shift adds ShiftMask on top of the held buttons' state.
    event.xbutton.state = buttonState(heldButtons) | (shift ? ShiftMask : 0);
    deliver(event.xbutton.window, press ? ButtonPressMask : ButtonReleaseMask, event);
}

void key(GLFWwindow* glfw, const std::string& keysym, bool press, bool shift, bool control)
{
    Display* display = glfwGetX11Display();
    XEvent event{};
    event.xkey.type = press ? KeyPress : KeyRelease;
    // Key events carry a fixed position of (1, 1) inside the window.
    address(event.xkey, glfwGetX11Window(glfw), 1, 1);
    event.xkey.state = (shift ? ShiftMask : 0) | (control ? ControlMask : 0);
    // The keysym name becomes a keysym and then a keycode on the display's current mapping; an
    // unknown name gives NoSymbol, and an unmapped keysym gives keycode 0.
    event.xkey.keycode = XKeysymToKeycode(display, XStringToKeysym(keysym.c_str()));
    deliver(event.xkey.window, press ? KeyPressMask : KeyReleaseMask, event);
}

} // namespace XInput
