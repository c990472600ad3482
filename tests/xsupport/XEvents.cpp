/*
 * Builds synthetic X key, button and motion events for a GLFW window and sends them through the X
 * server with XSendEvent. Each public sender zeroes an XEvent, lets address fill the fields that
 * pointer and key events share, then sets its own type, state and detail before handing the event
 * to deliver. deliver sends the event and syncs, so the event has reached the server before the
 * caller returns. title reads the window's name back from the server.
 */
#include "XEvents.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <X11/Xlib.h>

// GLFW's native X11 access, declared here because its own header wants the
// XRandR headers, which nothing else needs.
extern "C" {
GLFWAPI Display* glfwGetX11Display(void);
GLFWAPI Window glfwGetX11Window(GLFWwindow* window);
}

namespace XEvents {

namespace {

// The fields every pointer and key event shares.
template <typename Event>
void address(Event& event, Display* display, Window window, int x = 10, int y = 10)
{
    event.display = display;
    event.window = window;
    event.root = DefaultRootWindow(display);
    event.subwindow = None;
    // CurrentTime stands in for a server timestamp, and the root position copies the window
    // position, so the default is (10, 10) for both.
    event.time = CurrentTime;
    event.x = x;
    event.y = y;
    event.x_root = x;
    event.y_root = y;
    event.same_screen = True;
}

void deliver(Window window, long mask, XEvent& event)
{
    Display* display = glfwGetX11Display();
    // Propagate is True, and the mask picks which listeners get the event; XSync with False waits
    // for the server without discarding queued events, which the next poll must still read.
    XSendEvent(display, window, True, mask, &event);
    XSync(display, False);
}

} // namespace

void sendKey(GLFWwindow* window, unsigned keycode, bool control, bool press)
{
    XEvent event{};
    event.xkey.type = press ? KeyPress : KeyRelease;
    address(event.xkey, glfwGetX11Display(), glfwGetX11Window(window));
    event.xkey.state = control ? ControlMask : 0;
    event.xkey.keycode = keycode;
    deliver(event.xkey.window, press ? KeyPressMask : KeyReleaseMask, event);
}

void typeKey(GLFWwindow* window, unsigned keycode, unsigned modifiers)
{
    // The press is sent and synced before the release, so the window sees the two in that order.
    for (bool press : {true, false}) {
        XEvent event{};
        event.xkey.type = press ? KeyPress : KeyRelease;
        address(event.xkey, glfwGetX11Display(), glfwGetX11Window(window));
        event.xkey.state = modifiers;
        event.xkey.keycode = keycode;
        deliver(event.xkey.window, press ? KeyPressMask : KeyReleaseMask, event);
    }
}

void sendKeysym(GLFWwindow* window, const std::string& keysym, bool press, unsigned modifiers)
{
    Display* display = glfwGetX11Display();
    XEvent event{};
    event.xkey.type = press ? KeyPress : KeyRelease;
    address(event.xkey, display, glfwGetX11Window(window));
    event.xkey.state = modifiers;
    // An unknown name yields NoSymbol, and the keycode sent is then 0.
    event.xkey.keycode = XKeysymToKeycode(display, XStringToKeysym(keysym.c_str()));
    deliver(event.xkey.window, press ? KeyPressMask : KeyReleaseMask, event);
}

void sendButton(GLFWwindow* window, unsigned button, bool press)
{
    sendButtonAt(window, button, press, 10, 10);
}

void sendButtonAt(GLFWwindow* window, unsigned button, bool press, int x, int y, unsigned modifiers)
{
    XEvent event{};
    event.xbutton.type = press ? ButtonPress : ButtonRelease;
    address(event.xbutton, glfwGetX11Display(), glfwGetX11Window(window), x, y);
    event.xbutton.button = button;
    event.xbutton.state = modifiers;
    deliver(event.xbutton.window, press ? ButtonPressMask : ButtonReleaseMask, event);
}

void sendMotion(GLFWwindow* window, int x, int y, unsigned modifiers)
{
    XEvent event{};
    event.xmotion.type = MotionNotify;
    address(event.xmotion, glfwGetX11Display(), glfwGetX11Window(window), x, y);
    event.xmotion.state = modifiers;
    event.xmotion.is_hint = NotifyNormal;
    deliver(event.xmotion.window, PointerMotionMask, event);
}

void sync()
{
    XSync(glfwGetX11Display(), False);
}

std::string title(GLFWwindow* window)
{
    char* name = nullptr;
    std::string text;
    // XFetchName returns zero when the window has no name, and the empty string is returned then;
    // the server's copy is freed with XFree only when one was given.
    if (XFetchName(glfwGetX11Display(), glfwGetX11Window(window), &name) != 0 && name != nullptr) {
        text = name;
        XFree(name);
    }
    return text;
}

} // namespace XEvents
