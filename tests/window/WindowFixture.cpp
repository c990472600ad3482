/*
 * Keeps the graphics driver libraries mapped for the rest of the process, and records window
 * events as text for the window tests. loadGraphicsDriversForGood makes a hidden GL window so that
 * GLFW loads the drivers, and pins them with pinGraphicsDrivers before GLFW terminates. Each
 * RecordingHandler callback formats its event into one line and passes it to seeing.
 */
#include "WindowFixture.h"

#include <fmt/format.h>

#include <dlfcn.h>
#include <link.h>

#include <string_view>

namespace WindowTests {

void pinGraphicsDrivers()
{
    // Visits every object loaded into the process; the lambda returns 0 each time, so the walk
    // goes on to the end.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            std::string_view path(info->dlpi_name);
            // With no slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole path is
            // kept; "/usr/lib/libGL.so.1" gives "libGL.so.1".
            std::string_view name = path.substr(path.find_last_of('/') + 1);
            // GLFW's libGL with the GLX dispatch and vendor libraries behind
            // it, Mesa's driver and what it loads.
            const bool graphics = name.starts_with("libGL") || name.starts_with("libglapi") ||
                                  name.starts_with("libLLVM") || name.ends_with("_dri.so");
            if (graphics)
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

bool loadGraphicsDriversForGood()
{
    // Set only once a window was made, so a failed attempt is tried again on the next call.
    static bool loaded = false;
    if (loaded)
        return true;
    if (glfwInit() != GLFW_TRUE)
        return false;
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    GLFWwindow* window = glfwCreateWindow(16, 16, "drivers", nullptr, nullptr);
    if (window != nullptr) {
        // Pinned while the context holds the drivers, before the destroy and glfwTerminate below
        // could unmap them.
        pinGraphicsDrivers();
        glfwDestroyWindow(window);
        loaded = true;
    }
    glfwDefaultWindowHints();
    glfwTerminate();
    return loaded;
}

bool RecordingHandler::seeing(std::string event)
{
    seen.push_back(std::move(event));
    // Every event gets the same answer, the one given at construction.
    return _takes;
}

bool RecordingHandler::onKey(int key, int scancode, int action, int mods)
{
    return seeing(fmt::format("key {} {} {} {}", key, scancode, action, mods));
}

bool RecordingHandler::onChar(unsigned codepoint, int mods)
{
    return seeing(fmt::format("char {} {}", codepoint, mods));
}

bool RecordingHandler::onMouseButton(int button, int action, int mods)
{
    return seeing(fmt::format("button {} {} {}", button, action, mods));
}

bool RecordingHandler::onCursorPos(double x, double y)
{
    return seeing(fmt::format("cursor {} {}", x, y));
}

bool RecordingHandler::onScroll(double dx, double dy)
{
    return seeing(fmt::format("scroll {} {}", dx, dy));
}

bool RecordingHandler::onResize(int width, int height)
{
    return seeing(fmt::format("resize {} {}", width, height));
}

bool RecordingHandler::onFocus(int focused)
{
    return seeing(fmt::format("focus {}", focused));
}

bool RecordingHandler::onIconify(int iconified)
{
    return seeing(fmt::format("iconify {}", iconified));
}

bool RecordingHandler::onDrop(int count, const char** paths)
{
    std::string text = fmt::format("drop {}", count);
    // Two paths "a" and "b" make "drop 2 a b".
    for (int i = 0; i < count; ++i)
        text += fmt::format(" {}", paths[i]);
    return seeing(text);
}

} // namespace WindowTests
