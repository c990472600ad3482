/*
 * Sends synthetic key and button events to a GLFW window through the X server, and reads back the
 * window's title. Each sender fills an XEvent, has address set the fields shared by pointer and
 * key events, and hands it to deliver. deliver sends it and waits on XSync, so the server has it
 * before the caller polls GLFW.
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
void address(Event& event, Display* display, Window window)
{
    event.display = display;
    event.window = window;
    event.root = DefaultRootWindow(display);
    event.subwindow = None;
    event.time = CurrentTime;
    // Fixed coordinates of 10, 10 for both the window and the root position.
    event.x = event.y = 10;
    event.x_root = event.y_root = 10;
    event.same_screen = True;
}

void deliver(Window window, long mask, XEvent& event)
{
    Display* display = glfwGetX11Display();
    XSendEvent(display, window, True, mask, &event);
    // Waits until the server has handled the send; False keeps queued events rather than
    // discarding them.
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

void sendButton(GLFWwindow* window, unsigned button, bool press)
{
    XEvent event{};
    event.xbutton.type = press ? ButtonPress : ButtonRelease;
    address(event.xbutton, glfwGetX11Display(), glfwGetX11Window(window));
    event.xbutton.button = button;
    deliver(event.xbutton.window, press ? ButtonPressMask : ButtonReleaseMask, event);
}

void sync()
{
    XSync(glfwGetX11Display(), False);
}

std::string title(GLFWwindow* window)
{
    char* name = nullptr;
    std::string text;
    // XFetchName returns zero when it fails, and the name it returns must be released with XFree.
    if (XFetchName(glfwGetX11Display(), glfwGetX11Window(window), &name) != 0 && name != nullptr) {
        text = name;
        XFree(name);
    }
    return text;
}

} // namespace XEvents
